#include "app/console.hpp"

#include <fmt/format.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/fatal.hpp"
#include "platform/quote.hpp"

namespace app {

namespace {

// Whether a status line is on the terminal now.
bool statusShown = false;

// A terminal that can return to the start of a line and erase it.
bool ErrorIsTerminal() {
  static const bool terminal = [] {
    const char* term = std::getenv("TERM");
    return ::isatty(STDERR_FILENO) == 1 && !(term != nullptr && std::string_view(term) == "dumb");
  }();
  return terminal;
}

// The terminal's width in columns; 80 where it does not say.
size_t Columns() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

// Returns the cursor to the start of the line and erases the line.
constexpr std::string_view kClearLine = "\r\x1b[K";

void WriteError(std::string_view text) {
  EndProgress();
  platform::WriteStandardError(text);
}

}  // namespace

void Say(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void Tell(std::string_view line) { WriteError(fmt::format("{}\n", line)); }

ExitStatus Fatal(std::string_view message, int status) {
  EndProgress();
  platform::WriteFatalLine(message);
  return ExitStatus{status};
}

void Usage(std::string_view error, std::string_view usage) {
  WriteError(error.empty() ? std::string(usage) : fmt::format("{}\n{}", error, usage));
}

platform::Logger& Log() {
  static platform::Logger log(WriteError);
  return log;
}

void Progress(std::string_view status) {
  if (!ErrorIsTerminal()) return;
  // The line with its "…" stays a column short of the width, so that it never wraps.
  const std::string line = platform::Excerpt(status, Columns() - 2);
  platform::WriteStandardError(fmt::format("{}{}", kClearLine, line));
  statusShown = true;
}

void EndProgress() {
  if (!statusShown) return;
  statusShown = false;
  platform::WriteStandardError(kClearLine);
}

}  // namespace app
