#pragma once

#include <string_view>

namespace platform {

// Whether the character is Unicode white space: tab, line feed, vertical
// tab, form feed, carriage return, blank, U+0085, U+00A0, U+1680,
// U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool IsSpace(char32_t c);

// The text without white space (IsSpace) at both ends.
std::string_view TrimSpace(std::string_view s);

// Whether a and b are equal when ASCII letters are compared without regard
// to case (the rule of HTTP header names, URL schemes and HTML names).
bool EqualFoldASCII(std::string_view a, std::string_view b);

}  // namespace platform
