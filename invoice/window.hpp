#pragma once

#include <optional>
#include <ranges>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "invoice/service.hpp"
#include "platform/timepoint.hpp"

namespace invoice {

// A new list of the elements for which ok holds, in their order. A list that
// is handed over (an rvalue) gives up its elements instead of having them copied.
template <std::ranges::input_range Range, class Ok>
std::vector<std::ranges::range_value_t<Range>> filter(Range&& slice, Ok ok) {
  std::vector<std::ranges::range_value_t<Range>> kept;
  kept.reserve(std::ranges::size(slice));
  for (auto& element : slice) {
    if (!ok(std::as_const(element))) continue;
    if constexpr (std::is_rvalue_reference_v<Range&&>) {
      kept.push_back(std::move(element));
    } else {
      kept.push_back(element);
    }
  }
  return kept;
}

// The same time of day and day of the month one calendar month earlier, on
// the local clock; a day the earlier month lacks runs over into the next
// (31 March gives 3 March, or 2 March in a leap year).
platform::Time monthBefore(const platform::Time& now);

// The closing times that one invoice bills.
struct Window {
  platform::Time Since;  // the window opens after this moment, or at it when SinceIncluded
  bool SinceIncluded = false;
  std::optional<platform::Time> Until;  // it closes before this moment; open without

  // Whether an issue closed at this time is billed.
  bool Contains(const platform::Time& closed) const;
};

// The service period of an invoice billing the window: its first day and
// the last day before its end, or now when it has none.
Period ServicePeriod(const Window& window, const platform::Time& now);

// The month before the run: after the same moment one calendar month
// earlier (monthBefore), with no end.
Window LastMonth(const platform::Time& now);

// A calendar month on the local clock: from its first day 00:00 (included)
// to the next month's first day 00:00 (excluded). month is 1 to 12.
Window CalendarMonth(int year, int month);

// The calendar month written "YYYY-MM" (2026-11), which must have ended by
// now. Fails with "not a month: give it as YYYY-MM, such as 2026-11" or "the
// month has not ended yet: it can be billed from 2027-01-01 on".
platform::Result<Window> EndedMonth(std::string_view text, const platform::Time& now);

}  // namespace invoice
