/*
 * Reports fatal faults on standard error. Both functions flush standard output first, so that
 * earlier output comes before the message; only Abort ends the process.
 */
#include "platform/fatal.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

#include "platform/timepoint.hpp"

namespace platform {

void WriteFatalLine(std::string_view message) {
  const CivilTime c = Civil(Now());
  std::string line = fmt::format("{:04}/{:02}/{:02} {:02}:{:02}:{:02} {}", c.year, c.month, c.day,
                                 c.hour, c.minute, c.second, message);
  // A message that brings its own newline gets no second one.
  if (line.empty() || line.back() != '\n') line += '\n';
  std::fflush(stdout);
  std::fputs(line.c_str(), stderr);
}

void Abort(std::string_view message) {
  std::fflush(stdout);
  fmt::print(stderr, "{}\n", message);
  std::abort();
}

}  // namespace platform
