#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/timepoint.hpp"

namespace platform {

// Receives each finished log line, line end included, one call per line.
using LogOutput = std::function<void(std::string_view line)>;

// Writes to standard output in one write where the system allows, after what
// standard I/O still holds for it. Failures are dropped: a log line has nowhere
// else to go.
void WriteStandardOutput(std::string_view line);
// The same for standard error, after what standard I/O holds for it.
void WriteStandardError(std::string_view line);

// A structured logger: one line per event, "time=<RFC 3339 with milliseconds>
// level=<INFO|ERROR> msg=<message>", safe to share between threads.
class Logger {
 public:
  explicit Logger(LogOutput output = WriteStandardOutput, Clock clock = Now);

  void Info(std::string_view msg);
  void Error(std::string_view msg);

 private:
  void log(std::string_view level, std::string_view msg);

  LogOutput output_;
  Clock clock_;
  std::mutex mutex_;
};

// The value as it follows "key=": bare when it is not empty and all its
// characters print and are none of blank, "=" and a quotation mark; otherwise
// quoted with Quote.
std::string LogValue(std::string_view value);

// RFC 3339 with exactly three fractional digits, cut off, and the offset
// ("Z" when it is zero): 2025-01-31T14:05:09.120+01:00.
std::string FormatRFC3339Millis(const Time& t);

}  // namespace platform
