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

}  // namespace platform
