#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/error.hpp"

namespace platform {

// A command-line option parser with the syntax of Go's flag package:
// -name or --name; -name=value or -name value for options with a value;
// parsing stops at the first non-option word, at "-" or after "--".
class FlagSet {
 public:
  // Why parsing ended without positional arguments.
  struct Failure {
    bool help = false;    // -h or -help was asked for: exit 0 after the usage
    std::string message;  // otherwise the error line; exit 2 after the usage
  };

  explicit FlagSet(std::string program) : program_(std::move(program)) {}

  // Binds an option to a variable whose current value is the default.
  // Fails when the name is taken or not a valid option name.
  Result<void> Bool(bool& target, std::string_view name, std::string_view help);
  Result<void> String(std::string& target, std::string_view name, std::string_view help);

  // Parses the words after the command name into the bound variables and
  // returns the positional words.
  std::expected<std::vector<std::string>, Failure> Parse(std::span<const std::string> words);

  // What follows the program's name on the first line of the usage, such as
  // "create [options] <file>"; without it that line is "Usage of <program>:".
  void SetSynopsis(std::string synopsis) { synopsis_ = std::move(synopsis); }

  // "Usage of <program>:" (or "Usage: <program> <synopsis>") and one entry per
  // option, in alphabetical order.
  std::string Usage() const;

 private:
  struct Option {
    std::string name;
    std::string help;
    std::variant<bool*, std::string*> target;
    std::string default_text;  // empty when the default is the zero value
  };

  Result<void> Add(Option option);
  Option* Find(std::string_view name);

  std::string program_;
  std::string synopsis_;
  std::vector<Option> options_;
};

// One option declared on a field of an option record R.
template <class R>
struct OptionField {
  std::string_view name;  // without dashes
  std::string_view help;
  std::variant<bool R::*, std::string R::*> member;
};

// The option filler: registers every declared field of the record.
template <class R, size_t N>
Result<void> RegisterOptions(FlagSet& set, R& record, const std::array<OptionField<R>, N>& fields) {
  for (const auto& field : fields) {
    if (field.name.empty()) continue;
    auto registered = std::visit(
        [&](auto member) -> Result<void> {
          auto& target = record.*member;
          if constexpr (std::is_same_v<std::remove_cvref_t<decltype(target)>, bool>) {
            return set.Bool(target, field.name, field.help);
          } else {
            return set.String(target, field.name, field.help);
          }
        },
        field.member);
    if (!registered) return registered;
  }
  return {};
}

}  // namespace platform
