#pragma once

#include <string_view>

namespace platform {

// Writes "2025/01/31 14:05:09 <message>" in local time to standard error and
// ends the process with the given status.
[[noreturn]] void Fatal(std::string_view message, int status = 1);

}  // namespace platform
