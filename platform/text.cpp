#include "platform/text.hpp"

#include <cstdint>

#include "platform/utf8.hpp"

namespace platform {

bool IsSpace(char32_t c) {
  switch (c) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

bool EqualFoldASCII(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view TrimSpace(std::string_view s) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(s.data());
  size_t begin = 0;
  size_t end = s.size();
  while (begin < end) {
    const Rune r = DecodeRune(s.substr(begin, end - begin));
    if (r.size == 0 || !IsSpace(r.value)) break;
    begin += r.size;
  }
  while (end > begin) {
    size_t start = end - 1;
    while (start > begin && end - start < 4 && (bytes[start] & 0xC0) == 0x80) --start;
    const Rune r = DecodeRune(s.substr(start, end - start));
    if (r.size != end - start || !IsSpace(r.value)) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

}  // namespace platform
