#pragma once

#include <string_view>

#include "app/commands.hpp"
#include "platform/log.hpp"

namespace app {

// How the commands speak to the person running them; nothing else in the
// program prints. Standard output carries only what was asked for (a PDF, a
// listing, help, the version); every diagnostic goes to standard error.

// What was asked for, on standard output, written as given.
void Say(std::string_view text);

// A plain message on standard error, followed by a line end.
void Tell(std::string_view line);

// The fatal line on standard error ("2025/01/31 14:05:09 message"); the
// status of the run it ends.
ExitStatus Fatal(std::string_view message, int status = 1);

// An option error (when there is one) and the usage text, on standard error.
void Usage(std::string_view error, std::string_view usage);

// The structured log of a run: key=value lines on standard error.
platform::Logger& Log();

// The status line of a run that works: while standard error is a terminal,
// one line rewritten in place with each call, cut to the terminal's width;
// nothing at all otherwise. Whatever else goes to standard error clears it
// first.
void Progress(std::string_view status);

// Clears the status line, if one is shown.
void EndProgress();

}  // namespace app
