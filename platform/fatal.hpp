#pragma once

#include <string_view>

namespace platform {

// Writes the fatal line "2025/01/31 14:05:09 <message>" in local time to
// standard error, after what standard output still holds. The caller then
// ends the run with its status.
void WriteFatalLine(std::string_view message);

// For faults that no input can cause: writes the message to standard error
// and aborts the process. The only place besides main that ends it.
[[noreturn]] void Abort(std::string_view message);

}  // namespace platform
