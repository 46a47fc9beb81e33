#pragma once

#include <string_view>

#include "platform/error.hpp"
#include "platform/timepoint.hpp"

namespace invoice {

// Reads the duration line of the first info block of an issue description.
platform::Result<platform::Duration> ExtractDuration(std::string_view text);

}  // namespace invoice
