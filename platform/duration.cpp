/*
 * Converts between duration texts and signed nanosecond counts. Parsing strips the sign, then
 * takes number and unit pairs from the front of a shrinking view and adds them up as an unsigned
 * magnitude; the sign is applied only at the end, because the negative range reaches one further
 * than the positive. Formatting works on the same kind of magnitude. The lenient reader for
 * handwritten texts only rewrites its input and leaves the real parsing to the strict one.
 */
#include "platform/duration.hpp"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "platform/ascii.hpp"

namespace platform {

namespace {

constexpr uint64_t kLimit = uint64_t{1} << 63;  // magnitude of the most negative count

struct Unit {
  std::string_view name;
  uint64_t nanos;
};

constexpr std::array<Unit, 8> kUnits{{
    {"ns", 1},
    {"us", 1'000},
    {"\u00b5s", 1'000},  // micro sign
    {"\u03bcs", 1'000},  // Greek small letter mu
    {"ms", 1'000'000},
    {"s", 1'000'000'000},
    {"m", 60'000'000'000},
    {"h", 3'600'000'000'000},
}};

// Consumes leading digits; nullopt when their value exceeds kLimit.
std::optional<uint64_t> LeadingInt(std::string_view& s) {
  // With no digit in front this returns 0 and consumes nothing, so the caller compares lengths to
  // tell that from a written 0.
  uint64_t x = 0;
  size_t i = 0;
  for (; i < s.size() && IsDigit(s[i]); ++i) {
    // Checked before multiplying so that x * 10 + 9 still fits in 64 bits; the second check then
    // catches values just over the limit, such as one ending in 809 instead of 808.
    if (x > kLimit / 10) return std::nullopt;
    x = x * 10 + static_cast<uint64_t>(s[i] - '0');
    if (x > kLimit) return std::nullopt;
  }
  s.remove_prefix(i);
  return x;
}

// Consumes the digits of a fraction; keeps as many as fit and a matching scale.
std::pair<uint64_t, double> LeadingFraction(std::string_view& s) {
  uint64_t x = 0;
  double scale = 1;
  bool overflow = false;
  size_t i = 0;
  for (; i < s.size() && IsDigit(s[i]); ++i) {
    // Digits beyond the precision are still stepped over, or they would be taken for the start of
    // the unit. The scale grows only with digits that are kept, so fraction / scale stays right.
    if (overflow) continue;
    if (x > (kLimit - 1) / 10) {
      overflow = true;
      continue;
    }
    const uint64_t y = x * 10 + static_cast<uint64_t>(s[i] - '0');
    if (y > kLimit) {
      overflow = true;
      continue;
    }
    x = y;
    scale *= 10;
  }
  s.remove_prefix(i);
  return {x, scale};
}

}  // namespace

Result<Duration> ParseDuration(std::string_view text) {
  const auto invalid = [&] { return fail(fmt::format("time: invalid duration {:?}", text)); };
  std::string_view s = text;
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // Compared after the sign is gone, so "-0" and "+0" are accepted as well.
  if (s == "0") return Duration{0};
  if (s.empty()) return invalid();

  uint64_t total = 0;
  while (!s.empty()) {
    if (s.front() != '.' && !IsDigit(s.front())) return invalid();
    const size_t before_int = s.size();
    const auto whole = LeadingInt(s);
    if (!whole) return invalid();
    const bool has_int = s.size() != before_int;

    uint64_t fraction = 0;
    double scale = 1;
    bool has_fraction = false;
    if (!s.empty() && s.front() == '.') {
      s.remove_prefix(1);
      const size_t before_fraction = s.size();
      std::tie(fraction, scale) = LeadingFraction(s);
      has_fraction = s.size() != before_fraction;
    }
    if (!has_int && !has_fraction) return invalid();  // "." alone

    // The unit runs up to the next digit or point, so a blank becomes part of it: "1h 30m" fails
    // with the unknown unit "h ".
    size_t unit_end = 0;
    while (unit_end < s.size() && s[unit_end] != '.' && !IsDigit(s[unit_end])) ++unit_end;
    const std::string_view name = s.substr(0, unit_end);
    s.remove_prefix(unit_end);
    if (name.empty()) return fail(fmt::format("time: missing unit in duration {:?}", text));
    const Unit* unit = nullptr;
    for (const Unit& u : kUnits) {
      if (u.name == name) unit = &u;
    }
    if (unit == nullptr) {
      return fail(fmt::format("time: unknown unit {:?} in duration {:?}", name, text));
    }

    // For hours the quotient is 2562047, so 2562048h is refused before the multiplication.
    if (*whole > kLimit / unit->nanos) return invalid();
    uint64_t value = *whole * unit->nanos;
    if (fraction > 0) {
      // ".5s" gives 5 * (1e9 / 10) = 500000000. The cast drops any part of a nanosecond that is
      // left.
      value += static_cast<uint64_t>(static_cast<double>(fraction) *
                                     (static_cast<double>(unit->nanos) / scale));
      if (value > kLimit) return invalid();
    }
    total += value;
    if (total > kLimit) return invalid();
  }
  // Negates in unsigned arithmetic, where a magnitude of 2^63 is its own negation and converts to
  // the most negative count.
  if (negative) return Duration{static_cast<int64_t>(~total + 1)};
  if (total > kLimit - 1) return invalid();
  return Duration{static_cast<int64_t>(total)};
}

namespace {

// Appends "." and the digits of v % 10^prec without trailing zeros, if any are
// not zero; returns v / 10^prec.
uint64_t AppendFraction(std::string& out, uint64_t v, int prec) {
  uint64_t pow = 1;
  for (int i = 0; i < prec; ++i) pow *= 10;
  uint64_t frac = v % pow;
  if (frac != 0) {
    int digits = prec;
    // Each zero dropped shortens the width, while zeros in front are kept by the padding: 1000000
    // with prec 9 becomes 1 with width 3, written ".001".
    while (frac % 10 == 0) {
      frac /= 10;
      --digits;
    }
    out += fmt::format(".{:0{}}", frac, digits);
  }
  return v / pow;
}

}  // namespace

std::string FormatDuration(Duration d) {
  const int64_t n = d.count();
  // Two's complement magnitude, also right for the most negative count.
  const uint64_t u = n < 0 ? ~static_cast<uint64_t>(n) + 1 : static_cast<uint64_t>(n);
  std::string out = n < 0 ? "-" : "";
  if (u == 0) return "0s";
  if (u < 1'000'000'000) {
    std::string_view unit = "ms";
    int prec = 6;
    if (u < 1'000) {
      unit = "ns";
      // With no fraction digits the divisor is 1, so AppendFraction adds nothing and returns the
      // count itself.
      prec = 0;
    } else if (u < 1'000'000) {
      unit = "\u00b5s";
      prec = 3;
    }
    std::string fraction;
    const uint64_t whole = AppendFraction(fraction, u, prec);
    return fmt::format("{}{}{}{}", out, whole, fraction, unit);
  }
  std::string fraction;
  const uint64_t secs = AppendFraction(fraction, u, 9);
  const uint64_t minutes = secs / 60;
  const uint64_t hours = minutes / 60;
  if (hours > 0) out += fmt::format("{}h", hours);
  // Tests the total minutes, not the remainder, so full hours still show their minutes: "1h0m0s".
  if (minutes > 0) out += fmt::format("{}m", minutes % 60);
  return fmt::format("{}{}{}s", out, secs % 60, fraction);
}

Result<Duration> ParseWrittenDuration(std::string_view text) {
  std::string cleaned;
  cleaned.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // "5mins" would read as five milliseconds.
    if (text.substr(i, 4) == "mins")
      return fail(fmt::format("time: unknown unit \"mins\" in duration {:?}", text));
    if (text.substr(i, 3) == "min") {
      cleaned += 'm';
      // Together with the loop's own step this passes over all three letters.
      i += 2;
    } else if (text[i] != ' ') {
      cleaned += text[i];
    }
  }
  // Errors from here on quote the cleaned text: "1h 30" is reported as "1h30".
  return ParseDuration(cleaned);
}

}  // namespace platform
