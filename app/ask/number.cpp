/*
 * Reads, prints and asks for floating-point numbers. Float64 builds a validator that turns an
 * answer into a number through ParseFloat and holds it to the bounds, then hands it with the
 * caller's checks to raw, which does the asking. FormatG writes the bounds into the messages for a
 * refused answer. ParseFloat and FormatG keep no state and can be called on their own.
 */
#include "app/ask/number.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/ascii.hpp"
#include "platform/text.hpp"

namespace app::ask {

std::optional<double> ParseFloat(std::string_view text) {
  std::string_view body = text;
  const bool negative = !body.empty() && body.front() == '-';
  if (!body.empty() && (body.front() == '+' || negative)) body.remove_prefix(1);
  if (platform::EqualFoldASCII(body, "inf") || platform::EqualFoldASCII(body, "infinity")) {
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
  }
  // Compared with the whole text, not body, so a signed nan is refused.
  if (platform::EqualFoldASCII(text, "nan")) return std::numeric_limits<double>::quiet_NaN();

  // from_chars reads neither a plus sign nor the 0x prefix, and it reads a
  // hexadecimal mantissa without an exponent; the checks around it keep to
  // the syntax above.
  const bool hex = body.size() > 1 && body[0] == '0' && platform::ToLower(body[1]) == 'x';
  if (hex) {
    body.remove_prefix(2);
    if (body.find_first_of("pP") == std::string_view::npos) return std::nullopt;
  }
  // from_chars would itself accept a minus, inf or nan here, so the first character must be a
  // digit or a point: this refuses +-5 and +nan.
  if (body.empty() ||
      !((hex ? platform::IsHexDigit(body[0]) : platform::IsDigit(body[0])) || body[0] == '.')) {
    return std::nullopt;
  }
  double value = 0;
  const auto [end, failure] =
      std::from_chars(body.data(), body.data() + body.size(), value,
                      hex ? std::chars_format::hex : std::chars_format::general);
  // Comes before the range test so that strtod below sees only text that matched to its end:
  // 1e999x fails here.
  if (end != body.data() + body.size()) return std::nullopt;
  if (failure == std::errc::result_out_of_range) {
    // Too large fails; too small rounds to zero or the nearest subnormal,
    // which strtod gives (the process keeps the C locale's decimal point).
    const std::string copy(text);
    // The copy still has its sign and prefix, so the result needs no negation: -1e-400 gives -0.
    value = std::strtod(copy.c_str(), nullptr);
    if (std::isinf(value)) return std::nullopt;
    return value;
  }
  if (failure != std::errc{}) return std::nullopt;
  return negative ? -value : value;
}

std::string FormatG(double v) {
  std::array<char, 64> scientific{};
  const auto sci =
      std::to_chars(scientific.begin(), scientific.end(), v, std::chars_format::scientific);
  const std::string_view text(scientific.data(), sci.ptr);
  const auto e = text.find('e');
  if (e == std::string_view::npos) return std::string(text);  // inf, nan
  int exponent = 0;
  // The plus is skipped because from_chars does not read it: 1.205e+02 gives exponent 2, and 120.5
  // is then written in fixed form.
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.end(), exponent);
  if (exponent < -4 || exponent >= 6) return std::string(text);
  std::array<char, 64> fixed{};
  const auto fix = std::to_chars(fixed.begin(), fixed.end(), v, std::chars_format::fixed);
  return std::string(fixed.data(), fix.ptr);
}

platform::Result<double> Float64(Console& console, std::string_view query, double min, double max,
                                 Checks<double> checks) {
  Validator<double> bounds = [min, max](std::string_view answer) -> Verdict<double> {
    std::string text(answer);
    // With two commas, or a comma and a point, the text stays as it is and ParseFloat refuses it;
    // 1,234 is read as 1.234.
    if (std::ranges::count(text, ',') == 1 && text.find('.') == std::string::npos) {
      text[text.find(',')] = '.';
    }
    const auto number = ParseFloat(text);
    if (!number) return {0, "please enter a number"};
    if (min >= 0 && *number < min) {
      return {0, fmt::format("your number must be bigger than {}", FormatG(min))};
    }
    if (max >= 0 && *number > max) {
      return {0, fmt::format("your number must be smaller than {}", FormatG(max))};
    }
    return {*number, ""};
  };
  return raw<double>(console, query, '\n', WithChecks(std::move(bounds), std::move(checks)));
}

}  // namespace app::ask
