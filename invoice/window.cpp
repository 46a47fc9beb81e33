#include "invoice/window.hpp"

#include <fmt/format.h>

#include <charconv>
#include <ctime>

namespace invoice {

namespace chr = std::chrono;

namespace {

// The local time of a calendar day's 00:00; mktime carries a month past 12
// into the next year.
platform::Time LocalMidnight(int year, int month, int day) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_isdst = -1;
  const std::time_t t = std::mktime(&local);
  return platform::InLocal({.instant = chr::sys_seconds(chr::seconds(t))});
}

// Reads the digits of text into n; false unless all of them are digits.
bool Digits(std::string_view text, int& n) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  return ec == std::errc{} && end == text.data() + text.size();
}

}  // namespace

platform::Time monthBefore(const platform::Time& now) {
  const auto seconds = chr::floor<chr::seconds>(now.instant);
  std::time_t t = seconds.time_since_epoch().count();
  std::tm local{};
  localtime_r(&t, &local);
  local.tm_mon -= 1;
  local.tm_isdst = -1;  // the earlier date may be on the other side of a clock change
  // mktime normalises a day beyond the month's end into the next month.
  const std::time_t earlier = std::mktime(&local);
  return platform::InLocal(
      {.instant = chr::sys_seconds(chr::seconds(earlier)) + (now.instant - seconds)});
}

bool Window::Contains(const platform::Time& closed) const {
  const bool opened =
      SinceIncluded ? closed.instant >= Since.instant : closed.instant > Since.instant;
  return opened && (!Until || closed.instant < Until->instant);
}

Period ServicePeriod(const Window& window, const platform::Time& now) {
  if (!window.Until) return {.First = window.Since, .Last = now};
  return {.First = window.Since,
          .Last = {.instant = window.Until->instant - chr::nanoseconds(1),
                   .offset = window.Until->offset}};
}

Window LastMonth(const platform::Time& now) {
  return {.Since = monthBefore(now), .SinceIncluded = false, .Until = std::nullopt};
}

Window CalendarMonth(int year, int month) {
  return {.Since = LocalMidnight(year, month, 1),
          .SinceIncluded = true,
          .Until = LocalMidnight(year, month + 1, 1)};
}

platform::Result<Window> EndedMonth(std::string_view text, const platform::Time& now) {
  int year = 0;
  int month = 0;
  // Four digits, a dash, two digits; years before 1970 have no issues to bill.
  if (text.size() != 7 || text[4] != '-' || !Digits(text.substr(0, 4), year) ||
      !Digits(text.substr(5), month) || month < 1 || month > 12 || year < 1970) {
    return platform::fail("not a month: give it as YYYY-MM, such as 2026-11");
  }
  // A month has ended when the local calendar has reached a later one.
  const platform::CivilTime today = platform::Civil(platform::InLocal(now));
  if (year > today.year || (year == today.year && month >= today.month)) {
    return platform::fail(
        fmt::format("the month has not ended yet: it can be billed from {:04}-{:02}-01 on",
                    month == 12 ? year + 1 : year, month % 12 + 1));
  }
  return CalendarMonth(year, month);
}

}  // namespace invoice
