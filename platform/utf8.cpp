#include "platform/utf8.hpp"

#include <simdjson.h>
#include <utf8proc.h>

namespace platform {

namespace {

// The length of the valid sequence (RFC 3629) at the start of s, or 0:
// overlong forms, surrogates, values past U+10FFFF and truncated sequences
// are none.
size_t ValidSequence(std::string_view s) {
  const auto byte = [&](size_t i) {
    return i < s.size() ? static_cast<unsigned char>(s[i]) : static_cast<unsigned char>(0);
  };
  const auto continues = [&](size_t i) { return (byte(i) & 0xC0) == 0x80; };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  if (lead < 0xC2) return 0;  // a continuation byte, or an overlong two-byte form
  if (lead < 0xE0) return continues(1) ? 2 : 0;
  if (lead < 0xF0) {
    const bool overlong = lead == 0xE0 && byte(1) < 0xA0;
    const bool surrogate = lead == 0xED && byte(1) > 0x9F;
    return continues(1) && continues(2) && !overlong && !surrogate ? 3 : 0;
  }
  const bool overlong = lead == 0xF0 && byte(1) < 0x90;
  const bool tooLarge = lead > 0xF4 || (lead == 0xF4 && byte(1) > 0x8F);
  return continues(1) && continues(2) && continues(3) && !overlong && !tooLarge ? 4 : 0;
}

}  // namespace

Rune DecodeRune(std::string_view s) {
  if (s.empty()) return {};
  const auto byte = [&](size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(s[i]));
  };
  switch (ValidSequence(s)) {
    case 1:
      return {byte(0), 1};
    case 2:
      return {(byte(0) & 0x1F) << 6 | (byte(1) & 0x3F), 2};
    case 3:
      return {(byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F), 3};
    case 4:
      return {(byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 |
                  (byte(3) & 0x3F),
              4};
    default:
      return {};
  }
}

bool ValidUTF8(std::string_view s) {
  // The same rules as ValidSequence, checked 64 bytes at a time.
  return simdjson::validate_utf8(s.data(), s.size());
}

std::string ToValidUTF8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const Rune r = DecodeRune(s.substr(i));
    if (r.size == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s.substr(i, r.size));
      i += r.size;
    }
  }
  return out;
}

void AppendRune(std::string& out, char32_t c) {
  utf8proc_uint8_t encoded[4];
  const auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), encoded);
  out.append(reinterpret_cast<const char*>(encoded), static_cast<size_t>(n));
}

}  // namespace platform
