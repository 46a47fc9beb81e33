#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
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

// Sixteen bytes, compared all at once: a comparison is 0xFF in each byte
// where it holds, else 0.
using Bytes16 = unsigned char __attribute__((vector_size(16)));

// The sixteen bytes at p.
inline Bytes16 load16(const char* p) {
  Bytes16 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Whether any of the sixteen bytes is not 0.
inline bool any16(Bytes16 v) {
  uint64_t halves[2];
  std::memcpy(halves, &v, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

}  // namespace description
