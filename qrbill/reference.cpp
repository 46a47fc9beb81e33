/*
 * Builds payment references from a UTC clock reading and three random digits, then adds check
 * digits and blanks for display. Both kinds start from the same timestamp and random digits, but
 * the creditor form keeps less of them. A failing random source or a payload of the wrong length
 * aborts.
 */
#include "qrbill/reference.hpp"

#include <fmt/format.h>
#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/fatal.hpp"
#include "qrbill/rules.hpp"

namespace qrbill {

namespace {

std::array<std::uint8_t, 2> SystemRandom() {
  std::array<std::uint8_t, 2> bytes{};
  size_t filled = 0;
  // getrandom may deliver fewer bytes than asked, so each call continues after those already
  // filled.
  while (filled < bytes.size()) {
    const ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      platform::Abort(fmt::format("internal error: no random bytes: {}", std::strerror(errno)));
    }
    filled += static_cast<size_t>(n);
  }
  return bytes;
}

// Groups text from the left, joined by single blanks.
std::string Grouped(std::string_view text, std::initializer_list<size_t> widths) {
  std::string out;
  size_t at = 0;
  for (size_t width : widths) {
    if (!out.empty()) out += ' ';
    // The widths must cover the whole text, as characters beyond them are dropped.
    out += text.substr(at, width);
    at += width;
  }
  return out;
}

}  // namespace

int mod10RecursiveChecksum(std::string_view digits) {
  static constexpr std::array<int, 10> arrTable = {0, 9, 4, 6, 8, 2, 7, 1, 3, 5};
  int carry = 0;
  for (char d : digits) carry = arrTable[(carry + (d - '0')) % 10];
  // A final carry of 0 gives 10, which the modulo turns into 0.
  return (10 - carry) % 10;
}

std::string generateReference(ReferenceKind kind, const ReferenceSource& source) {
  const platform::CivilTime utc = platform::Civil(platform::InUTC(source.clock()));
  const std::string ts = fmt::format("{:04}{:02}{:02}{:02}{:02}{:02}", utc.year, utc.month, utc.day,
                                     utc.hour, utc.minute, utc.second);
  const std::string nsStr = fmt::format("{:09}", utc.nanosecond);
  const auto bytes = source.random ? source.random() : SystemRandom();
  // Bytes 0x12 and 0x34 make 4660, hence 660.
  const unsigned random = (unsigned{bytes[0]} << 8 | bytes[1]) % 1000;
  const std::string randStr = fmt::format("{:03}", random);

  const std::string payload = ts + nsStr + randStr;
  // The format widths are minimums: a five-digit year would lengthen the payload.
  if (payload.size() != 26) {
    platform::Abort(fmt::format("internal error: payload length {} != 26", payload.size()));
  }
  if (kind == ReferenceKind::QR) {
    const std::string full = fmt::format("{}{}", payload, mod10RecursiveChecksum(payload));
    return Grouped(full, {2, 5, 5, 5, 5, 5});
  }
  // Two-digit year through second, microseconds and the random digits: 21 digits.
  const std::string body = ts.substr(2) + nsStr.substr(0, 6) + randStr;
  // Remainders 0 to 96 give 98 down to 2, so two padded digits always suffice.
  const std::string full = fmt::format("RF{:02}{}", 98 - mod97(body + "RF00"), body);
  return Grouped(full, {4, 4, 4, 4, 4, 4, 1});
}

}  // namespace qrbill
