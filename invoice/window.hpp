#pragma once

#include <ranges>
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

}  // namespace invoice
