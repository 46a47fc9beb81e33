#include "platform/text.hpp"

#include <cstdint>

namespace platform {

namespace {

bool WhiteSpace(char32_t c) {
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

// Decodes the well-formed UTF-8 character of n bytes at p; U+FFFD otherwise.
char32_t Decode(const unsigned char* p, size_t n) {
  if (n == 1) return p[0] < 0x80 ? p[0] : 0xFFFD;
  const unsigned char lead = p[0];
  const size_t want = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (want != n) return 0xFFFD;
  char32_t c = lead & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (p[i] & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  return c >= kSmallest[n] ? c : 0xFFFD;
}

size_t LeadLength(unsigned char lead) {
  return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

}  // namespace

std::string_view TrimSpace(std::string_view s) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(s.data());
  size_t begin = 0;
  size_t end = s.size();
  while (begin < end) {
    const size_t n = LeadLength(bytes[begin]);
    if (n > end - begin || !WhiteSpace(Decode(bytes + begin, n))) break;
    begin += n;
  }
  while (end > begin) {
    size_t start = end - 1;
    while (start > begin && end - start < 4 && (bytes[start] & 0xC0) == 0x80) --start;
    if (!WhiteSpace(Decode(bytes + start, end - start))) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

}  // namespace platform
