#pragma once

#include <string_view>

#include "app/commands.hpp"
#include "platform/log.hpp"

namespace app {

// How the commands speak to the person running them; nothing else in the
// program prints.

// A plain message on standard output, written as given.
void Say(std::string_view text);

// The fatal line on standard error ("2025/01/31 14:05:09 message"); the
// status of the run it ends.
ExitStatus Fatal(std::string_view message, int status = 1);

// An option error (when there is one) and the usage text, on standard error.
void Usage(std::string_view error, std::string_view usage);

// The structured log of a run: key=value lines on standard output.
platform::Logger& Log();

}  // namespace app
