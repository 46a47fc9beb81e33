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
  // What follows the program's name in the command's usage: "create [options] <request-file>".
  std::string Synopsis;
  // What the command does, in one line of the program's usage.
  std::string Summary;

  // Parses the command's options from the words after the command name and
  // runs it once with its one file. Its status, or 2 after a parsing error or
  // a word after the file (with the usage on standard error), or 0 after help
  // (the usage on standard output).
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

// The program's usage: the commands, one line each, where the configuration
// is looked for, and where to read more.
std::string ProgramUsage(const std::string& program);

// "unknown command "creat"", and "did you mean "create"?" on a second line
// when one command is a close match (letter case aside, or one or two
// letters added, dropped or changed).
std::string UnknownCommand(std::string_view word);

// Dispatches the command line; returns the exit status of the process: the
// command's, 0 after help or the version, 2 without a command or with an
// unknown one (the usage then goes to standard error).
int Main(std::span<const std::string> argv);

}  // namespace app
