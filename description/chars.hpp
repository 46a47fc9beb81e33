#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace description {

// The text of a numeric character reference ("&#65;", "&#x41;") in UTF-8;
// empty for anything else and for a reference to no valid character.
std::string numericReference(std::string_view reference);

// The character reference at the start of s ("&amp;", "&#65;", "&#x41;"),
// numeric or one of the named ones our HTML writer uses and descriptions
// commonly hold: its length, with the characters it stands for in text; 0
// for anything else.
size_t characterReference(std::string_view s, std::string& text);

// Whether an HTML parser reads the text as it stands: valid UTF-8 without
// NUL, carriage returns, other controls but tab, line feed and form feed, or
// noncharacters, all of which it replaces.
bool readsAsWritten(std::string_view text);

}  // namespace description
