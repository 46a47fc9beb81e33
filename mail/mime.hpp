#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/error.hpp"

namespace mail {

// Quoted-printable (RFC 2045) for a text body: every line break (CR LF, LF or
// a lone CR) becomes CR LF, lines are cut with soft breaks to at most 76
// characters, and blanks before a line end are encoded.
std::string EncodeQuotedPrintable(std::string_view text);

// Whether every character is printable ASCII or a tab: such text needs no
// encoded word.
bool PrintableASCII(std::string_view text);

// The text as a quoted string: in double quotes, with " and \ escaped.
std::string QuotedString(std::string_view text);

// Where an encoded word stands: in unstructured text (a subject) or in a phrase
// (a display name), where only letters, digits and !*+-/ may stay as they are.
enum class WordContext { Text, Phrase };

// The text as RFC 2047 encoded words with charset UTF-8 and Q encoding, each
// at most 75 characters and none splitting a UTF-8 sequence, joined by blanks.
std::string EncodeWord(std::string_view text, WordContext where);

// Decodes one encoded word "=?charset?Q?text?=" or "=?charset?B?text?=" with
// charset UTF-8, US-ASCII or ISO-8859-1 into UTF-8. Nothing when word is not an
// encoded word; an error for another charset.
platform::Result<std::optional<std::string>> DecodeWord(std::string_view word);

}  // namespace mail
