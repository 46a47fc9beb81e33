/*
 * Turns an event into one key=value line and hands it to the logger's output under a lock. Values
 * are quoted only when a reader could not split the line otherwise or a character does not print.
 * The two standard stream writers flush stdio first, then write to the descriptor directly.
 */
#include "platform/log.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/quote.hpp"
#include "platform/utf8.hpp"

namespace platform {

namespace {

void WriteAll(int fd, std::string_view line) {
  while (!line.empty()) {
    const ssize_t n = ::write(fd, line.data(), line.size());
    // A signal arrived before anything was written, so the same bytes are tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    line.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

void WriteStandardOutput(std::string_view line) {
  std::fflush(stdout);
  WriteAll(STDOUT_FILENO, line);
}

void WriteStandardError(std::string_view line) {
  std::fflush(stderr);
  WriteAll(STDERR_FILENO, line);
}

Logger::Logger(LogOutput output, Clock clock)
    : output_(std::move(output)), clock_(std::move(clock)) {}

void Logger::Info(std::string_view msg) { log("INFO", msg); }

void Logger::Error(std::string_view msg) { log("ERROR", msg); }

void Logger::log(std::string_view level, std::string_view msg) {
  // Held over the clock as well as the output, so lines come out in the order of their clock
  // readings. An output must not log to the same logger, as the mutex is not recursive.
  const std::lock_guard lock(mutex_);
  output_(fmt::format("time={} level={} msg={}\n", FormatRFC3339Millis(clock_()), level,
                      LogValue(msg)));
}

std::string LogValue(std::string_view value) {
  bool bare = !value.empty();
  for (size_t i = 0; bare && i < value.size();) {
    const Rune r = DecodeRune(value.substr(i));
    // A size of 0 marks bytes that do not decode; it clears bare, which ends the loop although i
    // no longer advances.
    bare = r.size != 0 && r.value != U' ' && r.value != U'=' && r.value != U'"' && IsPrint(r.value);
    i += r.size;
  }
  return bare ? std::string(value) : Quote(value);
}

std::string FormatRFC3339Millis(const Time& t) {
  // The seconds form with the fraction put between the time of day and the zone.
  const std::string seconds = FormatRFC3339(t);
  // The time part is always nine characters from the T, so the zone starts at index 19 in
  // 2025-01-31T14:05:09+01:00.
  const size_t zone = seconds.find('T') + std::string_view("T14:05:09").size();
  return fmt::format("{}.{:03}{}", std::string_view(seconds).substr(0, zone),
                     Civil(t).nanosecond / 1'000'000, std::string_view(seconds).substr(zone));
}

}  // namespace platform
