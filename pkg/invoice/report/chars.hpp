#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace invoice::report {

// Character classes and case of ASCII, as Markdown and HTML use them.
inline bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isAlnum(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool isPunct(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
         (c >= '{' && c <= '~');
}
inline char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b);

// The code point at the start of UTF-8 text and its length in bytes; -1 and 1
// for a byte that begins no valid sequence.
std::pair<int32_t, size_t> codePoint(std::string_view text);

void appendCodePoint(std::string& out, int32_t cp);

// The text of a numeric character reference ("&#65;", "&#x41;") in UTF-8;
// empty for anything else and for a reference to no valid character.
std::string numericReference(std::string_view reference);

}  // namespace invoice::report
