/*
 * Parses command lines into variables that the caller binds beforehand. Registration stores a
 * pointer to each variable with its default as text, so the variables must outlive the parsing.
 * Parse walks the words from the left, writes each value as soon as it is read and returns the
 * remaining words; values set before a failure stay set. Usage reads the same option list.
 */
#include "platform/flags.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "platform/quote.hpp"

namespace platform {

namespace {

std::optional<bool> ParseBool(std::string_view s) {
  for (std::string_view t : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (s == t) return true;
  }
  for (std::string_view f : {"0", "f", "F", "FALSE", "false", "False"}) {
    if (s == f) return false;
  }
  return std::nullopt;
}

}  // namespace

Result<void> FlagSet::Add(Option option) {
  // Parse rejects a name with a leading dash and cuts names at "=", so such an option could never
  // be matched.
  if (option.name.empty() || option.name.front() == '-' ||
      option.name.find('=') != std::string::npos) {
    return fail(fmt::format("flag {:?} begins with - or contains =", option.name));
  }
  if (Find(option.name) != nullptr) {
    return fail(fmt::format("{} flag redefined: {}", program_, option.name));
  }
  // Growing the vector may move the options, so a pointer from Find holds only until the next Add.
  options_.push_back(std::move(option));
  return {};
}

Result<void> FlagSet::Bool(bool& target, std::string_view name, std::string_view help) {
  // The default is captured now, as text; false gives an empty one, which Usage leaves out.
  return Add(Option{std::string(name), std::string(help), &target, target ? "true" : ""});
}

Result<void> FlagSet::String(std::string& target, std::string_view name, std::string_view help) {
  return Add(Option{std::string(name), std::string(help), &target,
                    target.empty() ? std::string() : Quote(target)});
}

FlagSet::Option* FlagSet::Find(std::string_view name) {
  auto it = std::ranges::find(options_, name, &Option::name);
  return it == options_.end() ? nullptr : &*it;
}

std::expected<std::vector<std::string>, FlagSet::Failure> FlagSet::Parse(
    std::span<const std::string> words) {
  const auto failure = [](std::string message) {
    return std::unexpected(Failure{.help = false, .message = std::move(message)});
  };
  size_t i = 0;
  while (i < words.size()) {
    const std::string& word = words[i];
    // An empty word and a lone "-" are too short to be options and become the first positional
    // word.
    if (word.size() < 2 || word[0] != '-') break;
    size_t dashes = 1;
    if (word[1] == '-') {
      dashes = 2;
      if (word.size() == 2) {  // "--" ends the options and is dropped
        ++i;
        break;
      }
    }
    std::string_view name = std::string_view(word).substr(dashes);
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      return failure(fmt::format("bad flag syntax: {}", word));
    }
    ++i;
    std::optional<std::string_view> value;
    // Only the first "=" splits, so "-o=a=b" gives o the value "a=b".
    if (auto eq = name.find('=', 1); eq != std::string_view::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    Option* option = Find(name);
    if (option == nullptr) {
      // Looked at only after Find fails, so a program can define its own "h" or "help".
      if (name == "help" || name == "h")
        return std::unexpected(Failure{.help = true, .message = {}});
      return failure(fmt::format("flag provided but not defined: -{}", name));
    }
    if (auto* target = std::get_if<bool*>(&option->target)) {
      // A bool option does not take the next word: "-v false" sets v to true and leaves "false" as
      // the first positional word. Switching it off takes "-v=false".
      if (!value) {
        **target = true;
      } else if (auto parsed = ParseBool(*value)) {
        **target = *parsed;
      } else {
        return failure(
            fmt::format("invalid boolean value {} for -{}: parse error", Quote(*value), name));
      }
      continue;
    }
    if (!value) {
      if (i == words.size()) return failure(fmt::format("flag needs an argument: -{}", name));
      // The next word is taken whatever it looks like: "-o -v" sets o to "-v". The index has
      // already passed the option itself.
      value = words[i++];
    }
    *std::get<std::string*>(option->target) = std::string(*value);
  }
  return std::vector<std::string>(words.begin() + static_cast<std::ptrdiff_t>(i), words.end());
}

std::string FlagSet::Usage() const {
  std::vector<const Option*> sorted;
  for (const auto& option : options_) sorted.push_back(&option);
  // Sorts pointers, which leaves the options themselves in the order of registration.
  std::ranges::sort(sorted, {}, &Option::name);
  std::string out = synopsis_.empty() ? fmt::format("Usage of {}:\n", program_)
                                      : fmt::format("Usage: {} {}\n", program_, synopsis_);
  for (const Option* option : sorted) {
    out += fmt::format("  -{}", option->name);
    if (std::holds_alternative<std::string*>(option->target)) out += " string";
    out += "\n    \t";
    // Each line break in the help is followed by the same indent, which keeps longer texts
    // aligned.
    for (char c : option->help)
      out += c == '\n' ? std::string_view("\n    \t") : std::string_view(&c, 1);
    if (!option->default_text.empty()) out += fmt::format(" (default {})", option->default_text);
    out += '\n';
  }
  return out;
}

}  // namespace platform
