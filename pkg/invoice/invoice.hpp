#pragma once

#include "pkg/invoice/resource.hpp"
#include "platform/timepoint.hpp"

namespace invoice {

// The same time of day and day of the month one calendar month earlier, on
// the local clock; a day the earlier month lacks runs over into the next
// (31 March gives 3 March, or 2 March in a leap year).
platform::Time monthBefore(const platform::Time& now);

}  // namespace invoice
