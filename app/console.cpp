#include "app/console.hpp"

#include <fmt/format.h>

#include <cstdio>

#include "platform/fatal.hpp"

namespace app {

void Say(std::string_view text) { fmt::print("{}", text); }

ExitStatus Fatal(std::string_view message, int status) {
  platform::WriteFatalLine(message);
  return ExitStatus{status};
}

void Usage(std::string_view error, std::string_view usage) {
  if (!error.empty()) fmt::print(stderr, "{}\n", error);
  fmt::print(stderr, "{}", usage);
}

platform::Logger& Log() {
  static platform::Logger log;
  return log;
}

}  // namespace app
