#include "description/chars.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/ascii.hpp"
#include "platform/utf8.hpp"

namespace description {

namespace {

struct Reference {
  std::string_view name;  // between "&" and ";"
  std::string_view text;
};

constexpr std::array<Reference, 17> kReferences = {{
    {"amp", "&"},
    {"lt", "<"},
    {"gt", ">"},
    {"quot", "\""},
    {"apos", "'"},
    {"nbsp", "\xC2\xA0"},
    {"ldquo", "\xE2\x80\x9C"},
    {"rdquo", "\xE2\x80\x9D"},
    {"lsquo", "\xE2\x80\x98"},
    {"rsquo", "\xE2\x80\x99"},
    {"copy", "\xC2\xA9"},
    {"reg", "\xC2\xAE"},
    {"trade", "\xE2\x84\xA2"},
    {"hellip", "\xE2\x80\xA6"},
    {"mdash", "\xE2\x80\x94"},
    {"ndash", "\xE2\x80\x93"},
    {"frasl", "\xE2\x81\x84"},
}};

}  // namespace

std::string numericReference(std::string_view reference) {
  if (!reference.starts_with("&#") || !reference.ends_with(';')) return {};
  std::string_view digits = reference.substr(2, reference.size() - 3);
  int base = 10;
  if (!digits.empty() && platform::ToLower(digits[0]) == 'x') {
    base = 16;
    digits.remove_prefix(1);
  }
  if (digits.empty() || digits.size() > 8) return {};
  int64_t cp = 0;
  for (char c : digits) {
    const int digit = base == 16 ? platform::HexValue(c) : platform::IsDigit(c) ? c - '0' : -1;
    if (digit < 0) return {};
    cp = cp * base + digit;
  }
  std::string text;
  if (cp > 0 && cp <= 0x10FFFF && utf8proc_codepoint_valid(static_cast<int32_t>(cp))) {
    platform::AppendRune(text, static_cast<char32_t>(cp));
  }
  return text;
}

size_t characterReference(std::string_view s, std::string& text) {
  size_t semicolon = s.find(';', 1);
  if (!s.starts_with('&') || semicolon == std::string_view::npos || semicolon > 10) return 0;
  std::string_view body = s.substr(1, semicolon - 1);
  if (!body.starts_with('#')) {
    for (const Reference& r : kReferences) {
      if (r.name == body) {
        text = r.text;
        return semicolon + 1;
      }
    }
    return 0;
  }
  text = numericReference(s.substr(0, semicolon + 1));
  if (text.empty()) return 0;
  return semicolon + 1;
}

namespace {

constexpr uint64_t kOnes = 0x0101010101010101;
constexpr uint64_t kHigh = kOnes * 0x80;
constexpr uint64_t kLow = kOnes * 0x7F;

// The high bit of each byte of v that is c; no carry crosses a byte.
uint64_t Equal8(uint64_t v, unsigned char c) {
  const uint64_t x = v ^ (kOnes * c);
  return ~(((x & kLow) + kLow) | x) & kHigh;
}

// The high bit of each of the eight bytes at p that a parser may read
// otherwise: one with the high bit, a control but tab, line feed and form
// feed, or a DEL; zero when there is none.
uint64_t Unprintable8(const char* p) {
  uint64_t v = 0;
  std::memcpy(&v, p, 8);
  const uint64_t high = v & kHigh;
  const uint64_t control = ~(((v & kLow) + kOnes * (0x80 - 0x20)) | v) & kHigh;
  const uint64_t blank = Equal8(v, '\t') | Equal8(v, '\n') | Equal8(v, '\f');
  return high | (control & ~blank) | Equal8(v, 0x7F);
}

bool Printable8(const char* p) { return Unprintable8(p) == 0; }

bool Printable32(const char* p) {
  return (Unprintable8(p) | Unprintable8(p + 8) | Unprintable8(p + 16) | Unprintable8(p + 24)) == 0;
}

}  // namespace

bool readsAsWritten(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    if (i + 32 <= text.size() && Printable32(text.data() + i)) {
      i += 32;
      continue;
    }
    if (i + 8 <= text.size() && Printable8(text.data() + i)) {
      i += 8;
      continue;
    }
    // Character by character until past the eight bytes that were not all plain.
    for (size_t stop = std::min(i + 8, text.size()); i < stop;) {
      auto c = static_cast<unsigned char>(text[i]);
      if (c < 0x80) {
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\f') || c == 0x7F) return false;
        ++i;
        continue;
      }
      const platform::Rune r = platform::DecodeRune(text.substr(i));
      const char32_t cp = r.value;
      bool noncharacter = (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE;
      if (r.size == 0 || cp < 0xA0 || noncharacter) return false;
      i += r.size;
    }
  }
  return true;
}

}  // namespace description
