#pragma once

#include <string_view>

#include "app/ask/ask.hpp"
#include "platform/timepoint.hpp"

namespace app::ask {

// A duration text as info blocks write it, such as 15min, 1h 30min, 90m or
// 1.5h (a lone 0 needs no unit; ParseWrittenDuration), within min and max (a
// negative bound is no bound). Any other answer gets "please enter a duration
// such as 15m or 1h 30min".
platform::Result<platform::Duration> Duration(Console& console, std::string_view query,
                                              platform::Duration min, platform::Duration max,
                                              Checks<platform::Duration> checks = {});

}  // namespace app::ask
