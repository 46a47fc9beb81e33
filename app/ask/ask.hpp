#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error.hpp"

// Console prompts: each asks one question and returns an answer that passed
// its checks, reading again after every bad answer. A prompt fails only when
// the input ends before an answer passed.
namespace app::ask {

// The questions' output and the answers' input, shared by all prompts so that
// answers typed or piped ahead are kept for the prompts that follow.
class Console {
 public:
  Console(std::istream& in, std::ostream& out) : in_(in), out_(out) {}

  // Writes the text and a line end.
  void Say(std::string_view line);
  // The next answer: the input up to the delimiter `to`, without it and
  // trimmed of Unicode white space; at the end of the input whatever is left
  // without a delimiter. Empty once nothing at all is left.
  std::optional<std::string> Read(char to);
  // Drops what is left of the current input line.
  void DropLine();

 private:
  std::istream& in_;
  std::ostream& out_;
};

// A validator's verdict on one answer: an empty message accepts the value,
// any other message rejects the answer and is shown to the user.
template <class T>
struct Verdict {
  T value{};
  std::string message;
};

template <class T>
using Validator = std::function<Verdict<T>(std::string_view answer)>;

// A further rule for the value of an answer that passed the prompt's own
// checks: a non-empty message rejects it. Checks run in order; the first
// message that is not empty is shown.
template <class T>
using Check = std::function<std::string(const T& value)>;

template <class T>
using Checks = std::vector<Check<T>>;

// The validator followed by the checks.
template <class T>
Validator<T> WithChecks(Validator<T> validate, Checks<T> checks) {
  if (checks.empty()) return validate;
  return [validate = std::move(validate), checks = std::move(checks)](std::string_view answer) {
    Verdict<T> verdict = validate(answer);
    for (const auto& check : checks) {
      if (!verdict.message.empty()) break;
      verdict.message = check(verdict.value);
    }
    return verdict;
  };
}

// The message of a text or list above its maximum length.
std::string TooLong(int max);

// The error of a prompt whose input ended before an answer passed.
platform::Error Unanswered(std::string_view query);

// The prompt loop: prints the question, then reads answers up to the
// delimiter `to` until one passes, printing the message of each one that
// does not. After an answer that ends at a delimiter other than the line
// end, the rest of its line is dropped, as a terminal shows it.
template <class T>
platform::Result<T> raw(Console& console, std::string_view query, char to,
                        const Validator<T>& validate) {
  console.Say(query);
  for (;;) {
    std::optional<std::string> answer = console.Read(to);
    if (!answer) return std::unexpected(Unanswered(query));
    Verdict<T> verdict = validate(*answer);
    if (verdict.message.empty()) {
      if (to != '\n') console.DropLine();
      return std::move(verdict.value);
    }
    console.Say(verdict.message);
  }
}

// Yes or no: "y" or "n" in either case, an empty answer gives def. The
// question is shown with " (Y/n)" or " (y/N)".
platform::Result<bool> Boolean(Console& console, std::string_view query, bool def);

// A line of text whose length in bytes lies within min and max (a negative
// bound is no bound).
platform::Result<std::string> String(Console& console, std::string_view query, int min, int max,
                                     Checks<std::string> checks = {});

// A comma-separated list ended by a semicolon, possibly over several lines:
// between min and max items, each between smin and smax bytes long (negative:
// no bound). Items are trimmed; empty items are kept.
platform::Result<std::vector<std::string>> StringSlice(
    Console& console, std::string_view query, int min, int max, int smin, int smax,
    Checks<std::vector<std::string>> checks = {});

// A list of entries separated by commas or line ends and ended by a
// semicolon: each entry trimmed, empty ones dropped, at least one entry
// ("please enter at least one entry" otherwise). Each entry must pass check,
// whose message (naming the entry) rejects the whole answer.
platform::Result<std::vector<std::string>> Entries(Console& console, std::string_view query,
                                                   Check<std::string> check);

}  // namespace app::ask
