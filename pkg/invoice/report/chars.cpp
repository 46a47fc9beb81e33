/*
 * Compares ASCII text without case, and converts between UTF-8 and code points through utf8proc.
 * Numeric references are parsed by hand, then encoded by the same helper that other callers use.
 */
#include "pkg/invoice/report/chars.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <array>

namespace invoice::report {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return lower(x) == lower(y); });
}

std::pair<int32_t, size_t> codePoint(std::string_view text) {
  utf8proc_int32_t cp = -1;
  auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                            static_cast<utf8proc_ssize_t>(text.size()), &cp);
  // Empty text also gives length 1, so a caller that advances by it must check for the end itself.
  if (n < 1) return {-1, 1};
  return {cp, static_cast<size_t>(n)};
}

void appendCodePoint(std::string& out, int32_t cp) {
  std::array<utf8proc_uint8_t, 4> buf{};
  auto n = utf8proc_encode_char(cp, buf.data());
  out.append(reinterpret_cast<const char*>(buf.data()), static_cast<size_t>(n));
}

std::string numericReference(std::string_view reference) {
  if (!reference.starts_with("&#") || !reference.ends_with(';')) return {};
  std::string_view digits = reference.substr(2, reference.size() - 3);
  int base = 10;
  if (!digits.empty() && lower(digits[0]) == 'x') {
    base = 16;
    digits.remove_prefix(1);
  }
  // Eight digits, even hexadecimal, fit easily in the 64-bit sum.
  if (digits.empty() || digits.size() > 8) return {};
  int64_t cp = 0;
  for (char c : digits) {
    char l = lower(c);
    int digit = isDigit(l) ? l - '0' : base == 16 && l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1;
    if (digit < 0) return {};
    // For "&#x41;" the digits 4 and 1 give 4 * 16 + 1 = 65, "A".
    cp = cp * base + digit;
  }
  std::string text;
  // The range check comes first because the cast to 32 bits could change a larger value.
  if (cp > 0 && cp <= 0x10FFFF && utf8proc_codepoint_valid(static_cast<int32_t>(cp))) {
    appendCodePoint(text, static_cast<int32_t>(cp));
  }
  return text;
}

}  // namespace invoice::report
