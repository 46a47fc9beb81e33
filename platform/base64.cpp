/*
 * Converts between bytes and Base64 text, with one alphabet string serving as the table for
 * encoding and, by position, for decoding. Encoding takes three bytes at a time to four
 * characters; decoding collects six bits per character and emits a byte once eight are there.
 */
#include "platform/base64.hpp"

#include <cstdint>

namespace platform {

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::string EncodeBase64(std::string_view bytes) {
  std::string out;
  AppendBase64(out, bytes);
  return out;
}

void AppendBase64(std::string& out, std::string_view bytes) {
  const size_t at = out.size();
  // Sized up front, rounding up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  // Growing may move the buffer, so bytes must not point into out.
  out.resize(at + (bytes.size() + 2) / 3 * 4);
  char* to = out.data() + at;
  const auto byte = [&](size_t i) {
    // Through uint8_t first, or a negative char would spread its sign over the whole group.
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i]));
  };
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3, to += 4) {
    const std::uint32_t group = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    to[0] = kAlphabet[group >> 18 & 63];
    to[1] = kAlphabet[group >> 12 & 63];
    to[2] = kAlphabet[group >> 6 & 63];
    to[3] = kAlphabet[group & 63];
  }
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    // The missing bytes count as zero: "f" (0x66) gives the values 25 and 32, so "Zg==".
    std::uint32_t group = byte(i) << 16;
    if (rest == 2) group |= byte(i + 1) << 8;
    to[0] = kAlphabet[group >> 18 & 63];
    to[1] = kAlphabet[group >> 12 & 63];
    to[2] = rest == 2 ? kAlphabet[group >> 6 & 63] : '=';
    to[3] = '=';
  }
}

std::optional<std::string> DecodeBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  // At most two, so that "Z===" leaves "Z=" and fails on the "=" below.
  size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t group = 0;
  int bits = 0;
  for (const char c : text.substr(0, text.size() - padding)) {
    const size_t value = kAlphabet.find(c);
    if (value == std::string_view::npos) return std::nullopt;
    // Old bits fall off the top; only the lowest `bits` bits are still to be used. "Zh==" leaves
    // four, 0001, and is refused at the end.
    group = group << 6 | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>(group >> bits & 0xff);
    }
  }
  // Padding bits must be zero, so that each text decodes from one form only.
  if ((group & ((1u << bits) - 1)) != 0) return std::nullopt;
  return out;
}

}  // namespace platform
