/*
 * Turns size texts into byte counts and back. Reading splits off the leading number, looks the
 * lower-cased rest up in a table of factors and multiplies the two. Writing picks the largest unit
 * that leaves no remainder, so a nonzero count reads back unchanged.
 */
#include "platform/bytesize.hpp"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <utility>

#include "platform/ascii.hpp"
#include "platform/quote.hpp"

namespace platform {

namespace {

constexpr std::array<std::pair<std::string_view, uint64_t>, 7> kUnits{{
    {"", 1},
    {"b", 1},
    {"kb", uint64_t{1} << 10},
    {"kib", uint64_t{1} << 10},
    {"mb", uint64_t{1} << 20},
    {"mib", uint64_t{1} << 20},
    {"gb", uint64_t{1} << 30},
}};

}  // namespace

Result<uint64_t> ParseSize(std::string_view text) {
  const auto invalid = [&](std::string_view why) {
    return fail(fmt::format("invalid size {}: {}", Quote(text), why));
  };
  uint64_t number = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (ec == std::errc::result_out_of_range) return invalid("too large");
  if (ec != std::errc{}) return invalid("it does not begin with a whole number");
  std::string unit(end, text.data() + text.size());
  if (unit.starts_with(' ')) unit.erase(0, 1);
  for (char& c : unit) c = ToLower(c);
  if (unit == "gib") unit = "gb";
  for (const auto& [name, factor] : kUnits) {
    if (unit != name) continue;
    if (number == 0) return invalid("it must be more than 0");
    // Dividing before multiplying keeps the product from wrapping: for "gb" UINT64_MAX / 2^30 is
    // 2^34 - 1, so 17179869183GB still fits and one more is refused.
    if (number > UINT64_MAX / factor) return invalid("too large");
    return number * factor;
  }
  return invalid("the unit is none of B, KB, MB and GB");
}

std::string FormatSize(uint64_t bytes) {
  for (const auto& [name, shift] :
       {std::pair{"GB", 30}, std::pair{"MB", 20}, std::pair{"KB", 10}}) {
    const uint64_t unit = uint64_t{1} << shift;
    // Zero leaves no remainder with any unit; without the first test it would come out as "0GB"
    // and not "0B".
    if (bytes != 0 && bytes % unit == 0) return fmt::format("{}{}", bytes / unit, name);
  }
  return fmt::format("{}B", bytes);
}

}  // namespace platform
