#pragma once

#include <string>
#include <string_view>

#include "platform/error.hpp"
#include "platform/timepoint.hpp"

namespace platform {

// Reads a duration text such as "300ms", "-1.5h" or "2h45m": an optional sign,
// then one or more decimal numbers, each with an optional fraction and a unit
// (ns, us, µs, μs, ms, s, m, h). A lone "0" needs no unit. Fails on an empty
// text, a missing or unknown unit and on overflow of the nanosecond count.
Result<Duration> ParseDuration(std::string_view text);

// Reads a duration as people write it in notes: "1h 30min", "15min", "90 m".
// Blanks between the parts are dropped and "min" stands for "m" (but "mins"
// is refused rather than read as milliseconds); the rest is read by
// ParseDuration.
Result<Duration> ParseWrittenDuration(std::string_view text);

// Writes a duration the way ParseDuration reads it back: "1h30m0s", "1.5s",
// "250ms", "0s".
std::string FormatDuration(Duration d);

}  // namespace platform
