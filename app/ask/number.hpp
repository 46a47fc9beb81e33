#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/ask/ask.hpp"

namespace app::ask {

// A floating-point number within min and max (a negative bound is no bound).
// Accepts what ParseFloat reads, and one decimal comma in place of the point
// (120,50 is 120.5); a NaN passes both bounds.
platform::Result<double> Float64(Console& console, std::string_view query, double min, double max,
                                 Checks<double> checks = {});

// Reads a number as Go's strconv.ParseFloat does for 64 bits: an optional
// sign, decimal digits with an optional point and exponent, a hexadecimal
// mantissa with a required p exponent (0x1.8p1), inf or infinity with an
// optional sign, and nan, letters in any case. Empty when the text is none
// of these or its magnitude overflows; an underflow gives the nearest value.
std::optional<double> ParseFloat(std::string_view text);

// The shortest text that reads back to v, in exponent form (1e+06, 1e-05)
// when its decimal exponent is below -4 or from 6 on: Go's %g.
std::string FormatG(double v);

}  // namespace app::ask
