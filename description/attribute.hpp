#pragma once

#include <md4c.h>

#include <optional>
#include <string>
#include <string_view>

#include "description/output.hpp"

namespace description {

// md4c's attributes (link targets and titles, image sources, code languages)
// come in pieces: plain text, character references and NUL characters.

// What the writer writes for a NUL character.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// The attribute's text as it stands in the source.
std::string_view rawText(const MD_ATTRIBUTE& a);

// The value as the browser decodes it; none when a reference in it is not one
// that the sanitizer keeps as written.
std::optional<std::string> decodedValue(const MD_ATTRIBUTE& a);

// Writes the value escaped, its references as they stand.
void writeAttributeText(Output& out, const MD_ATTRIBUTE& a);

// Writes a piece of md4c's text: a reference as it stands, a NUL character
// as the replacement character, anything else escaped.
void writePiece(Output& out, MD_TEXTTYPE type, std::string_view text);

// Writes a character reference as it stands; one that the sanitizer would
// spell otherwise clears the verdict.
void writeReference(Output& out, std::string_view reference);

// Whether the sanitizer keeps a character reference as it stands.
bool keptReference(std::string_view reference);

}  // namespace description
