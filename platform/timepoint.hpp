#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/error.hpp"

namespace platform {

// A signed count of nanoseconds.
using Duration = std::chrono::nanoseconds;

// An instant together with the UTC offset in which it is shown. Dates and
// times are always read in that offset, never converted behind the caller.
struct Time {
  std::chrono::sys_time<std::chrono::nanoseconds> instant{};
  std::chrono::seconds offset{0};

  friend bool operator==(const Time&, const Time&) = default;
};

// Calendar fields of a Time in its own offset.
struct CivilTime {
  int64_t year;
  int month;   // 1-12
  int day;     // 1-31
  int hour;    // 0-23
  int minute;  // 0-59
  int second;  // 0-59
  int64_t nanosecond;
};

CivilTime Civil(const Time& t);

// Builds a Time from calendar fields read in the given offset.
Time FromCivil(const CivilTime& c, std::chrono::seconds offset);

// The same instant shown in UTC.
Time InUTC(const Time& t);

// The same instant shown in the local zone (TZ) that applies at that instant.
Time InLocal(const Time& t);

// The current instant on the local clock.
Time Now();

// A source of the current time; tests inject fixed clocks.
using Clock = std::function<Time()>;

// Reads an RFC 3339 date-time ("2025-03-05T14:07:00+01:00", "...Z",
// fractions of a second allowed); the offset is kept as written.
Result<Time> ParseRFC3339(std::string_view text);

// Writes RFC 3339 to the second with the offset ("Z" when it is zero).
std::string FormatRFC3339(const Time& t);

}  // namespace platform
