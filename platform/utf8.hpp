#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// A character decoded from UTF-8.
struct Rune {
  char32_t value = 0;
  size_t size = 0;  // bytes; 0 when no valid sequence starts there
};

// The character at the start of s. Overlong forms, surrogates, values past
// U+10FFFF and truncated sequences are no valid sequence (size 0).
Rune DecodeRune(std::string_view s);

// Whether s is valid UTF-8 throughout.
bool ValidUTF8(std::string_view s);

// The text with each byte that begins no valid sequence replaced by U+FFFD.
std::string ToValidUTF8(std::string_view s);

// Appends the UTF-8 form of a code point.
void AppendRune(std::string& out, char32_t c);

}  // namespace platform
