#pragma once

#include <any>
#include <expected>
#include <functional>
#include <map>
#include <span>
#include <string>

#include "platform/error.hpp"
#include "platform/flags.hpp"

namespace app {

using Arguments = std::span<const std::string>;

// The status with which the process ends. Commands return it; Main alone
// ends the process, so that everything a command built is released first.
struct ExitStatus {
  int code = 0;

  friend bool operator==(const ExitStatus&, const ExitStatus&) = default;
};

// What the steps of a command return: their value, or the status that ends
// the run after they have reported why.
template <class T>
using OrExit = std::expected<T, ExitStatus>;

// One command of the command table.
struct Command {
  // The command; config is the entry's option record, empty without options.
  std::function<ExitStatus(Arguments arguments, std::any& config)> Action;
  // The option record, empty for a command without options.
  std::any Config;
  // Registers the record's options with the parser (the option filler bound to
  // the record's type); empty for a command without options.
  std::function<platform::Result<void>(platform::FlagSet&, std::any&)> Options;

  // Parses the command's options from the words after the command name and
  // runs it once; its status, or 2 after a parsing error and 0 after help.
  ExitStatus Run(const std::string& program, Arguments words);
};

// Binds the option filler to an option record type R with a static `options` table.
template <class R>
std::function<platform::Result<void>(platform::FlagSet&, std::any&)> OptionsOf() {
  return [](platform::FlagSet& set, std::any& config) {
    return platform::RegisterOptions(set, std::any_cast<R&>(config), R::kOptions);
  };
}

// The command table, filled before main runs.
extern std::map<std::string, Command, std::less<>> commands;

// Dispatches the command line; returns the exit status of the process.
int Main(std::span<const std::string> argv);

}  // namespace app
