#pragma once

// What the stand-in programs share: reading their options and serving until
// they are told to stop.

#include <functional>
#include <map>
#include <string>

namespace standins {

// Options of the form "--name value", by name without dashes; false after
// printing the usage when a word is not one of `known` or has no value.
bool ReadOptions(int argc, char** argv, const std::map<std::string, std::string>& known,
                 std::map<std::string, std::string>& options);

// Blocks SIGINT and SIGTERM, so that the server's threads inherit the block;
// call before starting a server.
void BlockStopSignals();

// Prints the port on a line of its own, then waits for SIGINT or SIGTERM.
void ServeUntilStopped(int port);

}  // namespace standins
