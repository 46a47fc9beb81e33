#include "platform/timepoint.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "platform/ascii.hpp"

namespace platform {

namespace chr = std::chrono;

CivilTime Civil(const Time& t) {
  // Integer division on the count, the offset added to days and the rest
  // apart: near the ends of the nanosecond range the instant plus its
  // offset does not fit in nanoseconds itself.
  constexpr int64_t kDay = int64_t{86400} * 1'000'000'000;
  const int64_t ns = t.instant.time_since_epoch().count();
  const int64_t offset = t.offset.count();
  int64_t days = ns / kDay + offset / 86400;
  int64_t rest = ns % kDay + offset % 86400 * 1'000'000'000;  // within two days either way
  while (rest < 0) {
    rest += kDay;
    --days;
  }
  while (rest >= kDay) {
    rest -= kDay;
    ++days;
  }
  const chr::year_month_day ymd{chr::sys_days{chr::days{days}}};
  const chr::nanoseconds in_day{rest};
  const auto secs = chr::floor<chr::seconds>(in_day);
  return CivilTime{
      .year = static_cast<int>(ymd.year()),
      .month = static_cast<int>(static_cast<unsigned>(ymd.month())),
      .day = static_cast<int>(static_cast<unsigned>(ymd.day())),
      .hour = static_cast<int>(secs.count() / 3600),
      .minute = static_cast<int>(secs.count() / 60 % 60),
      .second = static_cast<int>(secs.count() % 60),
      .nanosecond = (in_day - secs).count(),
  };
}

Time FromCivil(const CivilTime& c, chr::seconds offset) {
  const chr::year_month_day ymd{chr::year{static_cast<int>(c.year)},
                                chr::month{static_cast<unsigned>(c.month)},
                                chr::day{static_cast<unsigned>(c.day)}};
  const auto local = chr::sys_days{ymd} + chr::hours{c.hour} + chr::minutes{c.minute} +
                     chr::seconds{c.second} + chr::nanoseconds{c.nanosecond};
  return Time{.instant = local - offset, .offset = offset};
}

Time InUTC(const Time& t) { return Time{.instant = t.instant, .offset = chr::seconds{0}}; }

Time InLocal(const Time& t) {
  const std::time_t secs = chr::floor<chr::seconds>(t.instant).time_since_epoch().count();
  std::tm tm{};
  localtime_r(&secs, &tm);
  return Time{.instant = t.instant, .offset = chr::seconds{tm.tm_gmtoff}};
}

Time Now() {
  return InLocal(Time{.instant = chr::time_point_cast<chr::nanoseconds>(chr::system_clock::now())});
}

namespace {

// Reads exactly `width` decimal digits at `pos`.
bool Digits(std::string_view s, size_t pos, size_t width, int64_t& out) {
  if (pos + width > s.size()) return false;
  out = 0;
  for (size_t i = pos; i < pos + width; ++i) {
    if (!IsDigit(s[i])) return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

bool ValidDay(int64_t y, int64_t m, int64_t d) {
  if (m < 1 || m > 12 || d < 1) return false;
  const chr::year_month_day_last last{chr::year{static_cast<int>(y)} /
                                      chr::month{static_cast<unsigned>(m)} / chr::last};
  return d <= static_cast<unsigned>(last.day());
}

}  // namespace

Result<Time> ParseRFC3339(std::string_view s) {
  const auto bad = [&] { return fail(fmt::format("cannot parse {:?} as RFC 3339 time", s)); };
  int64_t year, month, day, hour, minute, second;
  if (!Digits(s, 0, 4, year) || s.size() < 20 || s[4] != '-' || !Digits(s, 5, 2, month) ||
      s[7] != '-' || !Digits(s, 8, 2, day) || (s[10] != 'T' && s[10] != 't') ||
      !Digits(s, 11, 2, hour) || s[13] != ':' || !Digits(s, 14, 2, minute) || s[16] != ':' ||
      !Digits(s, 17, 2, second)) {
    return bad();
  }
  if (!ValidDay(year, month, day) || hour > 23 || minute > 59 || second > 59) return bad();
  size_t pos = 19;
  int64_t nanos = 0;
  if (s[pos] == '.') {
    ++pos;
    int64_t scale = 100'000'000;
    const size_t start = pos;
    while (pos < s.size() && IsDigit(s[pos])) {
      if (scale > 0) {
        nanos += (s[pos] - '0') * scale;
        scale /= 10;
      }
      ++pos;
    }
    if (pos == start) return bad();
  }
  chr::seconds offset{0};
  if (pos < s.size() && (s[pos] == 'Z' || s[pos] == 'z')) {
    ++pos;
  } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    int64_t oh, om;
    if (!Digits(s, pos + 1, 2, oh) || pos + 3 >= s.size() || s[pos + 3] != ':' ||
        !Digits(s, pos + 4, 2, om) || oh > 23 || om > 59) {
      return bad();
    }
    offset = chr::seconds{(oh * 60 + om) * 60};
    if (s[pos] == '-') offset = -offset;
    pos += 6;
  } else {
    return bad();
  }
  if (pos != s.size()) return bad();
  // A count of nanoseconds reaches from 1677-09-21 to 2262-04-11; both the
  // instant and its time in the offset must lie within.
  constexpr int64_t kLimit = INT64_MAX / 1'000'000'000 - 1;
  const int64_t local =
      chr::sys_days{chr::year{static_cast<int>(year)} / chr::month{static_cast<unsigned>(month)} /
                    chr::day{static_cast<unsigned>(day)}}
              .time_since_epoch()
              .count() *
          86400 +
      (hour * 60 + minute) * 60 + second;
  const int64_t instant = local - offset.count();
  if (std::max(std::abs(local), std::abs(instant)) > kLimit) {
    return fail(fmt::format("RFC 3339 time {:?} lies outside the years 1678 to 2261", s));
  }
  return FromCivil(
      CivilTime{year, static_cast<int>(month), static_cast<int>(day), static_cast<int>(hour),
                static_cast<int>(minute), static_cast<int>(second), nanos},
      offset);
}

std::string FormatRFC3339(const Time& t) {
  const CivilTime c = Civil(t);
  std::string zone = "Z";
  if (t.offset.count() != 0) {
    const int64_t total = t.offset.count() / 60;
    const int64_t mag = total < 0 ? -total : total;
    zone = fmt::format("{}{:02}:{:02}", total < 0 ? '-' : '+', mag / 60, mag % 60);
  }
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}{}", c.year, c.month, c.day, c.hour,
                     c.minute, c.second, zone);
}

}  // namespace platform
