#include "description/chars.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <array>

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

// Which of the sixteen bytes at p may keep a parser from reading the text as
// written, the suspects: controls but tab, line feed and form feed, DEL, and
// the lead bytes of the only sequences that can be a C1 control (0xC2) or a
// noncharacter (0xEF, 0xF0 to 0xF4). A suspect's byte is 0xFF, any other 0.
Bytes16 Suspect16(const char* p) {
  const Bytes16 v = load16(p);
  const auto control = (v < 0x20) & (v != '\t') & (v != '\n') & (v != '\f');
  return Bytes16(control | (v == 0x7F) | (v == 0xC2) | (v == 0xEF) | (v >= 0xF0));
}

// The same for one byte.
bool Suspect(unsigned char c) {
  const bool control = c < 0x20 && c != '\t' && c != '\n' && c != '\f';
  return control || c == 0x7F || c == 0xC2 || c == 0xEF || c >= 0xF0;
}

// Whether the byte at text[i], a suspect one of valid UTF-8, is read as written.
bool SuspectReadsAsWritten(std::string_view text, size_t i) {
  if (static_cast<unsigned char>(text[i]) < 0x80) return false;
  const char32_t cp = platform::DecodeRune(text.substr(i)).value;
  const bool noncharacter = (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE;
  return cp >= 0xA0 && !noncharacter;
}

}  // namespace

bool readsAsWritten(std::string_view text) {
  if (!platform::ValidUTF8(text)) return false;
  // Only lead bytes are suspects, so the blocks need not start at a character.
  size_t i = 0;
  for (; i + 16 <= text.size(); i += 16) {
    const Bytes16 suspects = Suspect16(text.data() + i);
    if (!any16(suspects)) continue;
    for (size_t j = 0; j < 16; ++j) {
      if (suspects[j] != 0 && !SuspectReadsAsWritten(text, i + j)) return false;
    }
  }
  for (; i < text.size(); ++i) {
    if (Suspect(static_cast<unsigned char>(text[i])) && !SuspectReadsAsWritten(text, i)) {
      return false;
    }
  }
  return true;
}

}  // namespace description
