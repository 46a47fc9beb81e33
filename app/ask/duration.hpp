#pragma once

#include <string_view>

#include "app/ask/ask.hpp"
#include "platform/timepoint.hpp"

namespace app::ask {

// A duration text such as 90m, 1.5h or 2h45m (a lone 0 needs no unit) within
// min and max (a negative bound is no bound).
platform::Result<platform::Duration> Duration(Console& console, std::string_view query,
                                              platform::Duration min, platform::Duration max,
                                              Checks<platform::Duration> checks = {});

}  // namespace app::ask
