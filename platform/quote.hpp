#pragma once

#include <string>
#include <string_view>

namespace platform {

// The text in double quotes with Go's escapes (strconv.Quote): \" and \\,
// \a \b \f \n \r \t \v, \xHH for other control characters and invalid bytes,
// \uHHHH or \UHHHHHHHH for other characters that do not print; printable
// characters, non-ASCII letters among them, stay as they are.
std::string Quote(std::string_view s);

// Whether the character prints: a letter, mark, number, punctuation, symbol
// or the ASCII blank.
bool IsPrint(char32_t c);

// The beginning of an untrusted text, fit to show in one line: each run of
// characters that do not print (line ends, control characters, invalid
// bytes) becomes one blank, the ends are trimmed, and after max characters
// the text is cut and "…" follows.
std::string Excerpt(std::string_view s, size_t max);

}  // namespace platform
