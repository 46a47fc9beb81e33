/*
 * Asks questions on the console and turns the answers into checked values. Each prompt builds a
 * validator for its own rules, adds the caller's checks and leaves the asking, reading and
 * repeating to raw. Single values end at a line end, while lists end at a semicolon so that they
 * can span several lines. A validator rejects an answer by returning a message, so an empty
 * message is what lets a value through.
 */
#include "app/ask/ask.hpp"

#include <fmt/format.h>

#include <istream>
#include <limits>
#include <ostream>

#include "platform/text.hpp"

namespace app::ask {

void Console::Say(std::string_view line) {
  out_ << line << '\n';
  // Without the flush a question could stay in the buffer while the prompt already waits for its
  // answer.
  out_.flush();
}

std::optional<std::string> Console::Read(char to) {
  std::string answer;
  // getline fails only when it took nothing before the end of the input.
  if (!std::getline(in_, answer, to)) return std::nullopt;
  return std::string(platform::TrimSpace(answer));
}

// The largest count lifts the limit on ignore, so it stops after the line end, which it drops too,
// or at the end of the input.
void Console::DropLine() { in_.ignore(std::numeric_limits<std::streamsize>::max(), '\n'); }

platform::Error Unanswered(std::string_view query) {
  return {fmt::format("the input ended before \"{}\" was answered", query)};
}

namespace {

// Whether size lies below a minimum or above a maximum that is not negative.
bool Below(size_t size, int min) { return min >= 0 && size < static_cast<size_t>(min); }
// The sign is tested before the cast, since -1 as a size_t would be the largest value. A bound of
// 0 does count: Above(1, 0) is true, Above(1, -1) false.
bool Above(size_t size, int max) { return max >= 0 && size > static_cast<size_t>(max); }

std::string TooShort(int min) {
  return fmt::format("your input is to short. Minimum length is {}", min);
}

}  // namespace

std::string TooLong(int max) {
  return fmt::format("your input is to long. Maximum length is {}", max);
}

platform::Result<bool> Boolean(Console& console, std::string_view query, bool def) {
  const std::string question = fmt::format("{} {}", query, def ? "(Y/n)" : "(y/N)");
  return raw<bool>(console, question, '\n', [def](std::string_view answer) -> Verdict<bool> {
    // Read has trimmed the answer, so a line of blanks gives the default too.
    if (answer.empty()) return {def, ""};
    if (answer == "y" || answer == "Y") return {true, ""};
    if (answer == "n" || answer == "N") return {false, ""};
    return {false, "your answer must be \"y\" \"n\" or enter for default"};
  });
}

platform::Result<std::string> String(Console& console, std::string_view query, int min, int max,
                                     Checks<std::string> checks) {
  Validator<std::string> length = [min, max](std::string_view answer) -> Verdict<std::string> {
    if (Below(answer.size(), min)) return {{}, TooShort(min)};
    if (Above(answer.size(), max)) return {{}, TooLong(max)};
    return {std::string(answer), ""};
  };
  return raw<std::string>(console, query, '\n', WithChecks(std::move(length), std::move(checks)));
}

platform::Result<std::vector<std::string>> StringSlice(Console& console, std::string_view query,
                                                       int min, int max, int smin, int smax,
                                                       Checks<std::vector<std::string>> checks) {
  using List = std::vector<std::string>;
  Validator<List> items = [=](std::string_view answer) {
    Verdict<List> verdict;
    // The loop has no end condition of its own because an empty answer still makes one empty item;
    // it leaves after the item that no comma follows.
    for (size_t start = 0;;) {
      const size_t comma = answer.find(',', start);
      // For the last item comma is npos, and npos - start is still at least the length left, so
      // substr takes the rest.
      verdict.value.emplace_back(platform::TrimSpace(answer.substr(start, comma - start)));
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
    // Each failing check replaces the message of the ones before it.
    if (Below(verdict.value.size(), min)) verdict.message = TooShort(min);
    if (Above(verdict.value.size(), max)) verdict.message = TooLong(max);
    // Later items also overwrite earlier ones: with "a,,b," and smin 1 the message names index 3,
    // not index 1.
    for (size_t i = 0; i < verdict.value.size(); ++i) {
      if (Below(verdict.value[i].size(), smin)) {
        verdict.message =
            fmt::format("your is value at index {} is to short. Minimum length is {}", i, smin);
      }
      if (Above(verdict.value[i].size(), smax)) {
        verdict.message =
            fmt::format("your is value at index {} is to long. Maximum length is {}", i, smax);
      }
    }
    return verdict;
  };
  return raw<List>(console, query, ';', WithChecks(std::move(items), std::move(checks)));
}

platform::Result<std::vector<std::string>> Entries(Console& console, std::string_view query,
                                                   Check<std::string> check) {
  using List = std::vector<std::string>;
  Validator<List> entries = [check = std::move(check)](std::string_view answer) {
    Verdict<List> verdict;
    // With start equal to the size one more empty entry is read and dropped; start then passes the
    // size and the loop ends.
    for (size_t start = 0; start <= answer.size();) {
      size_t end = answer.find_first_of(",\n", start);
      // Without this, end + 1 would wrap from npos to 0 and the loop would start over for ever.
      if (end == std::string_view::npos) end = answer.size();
      const std::string_view entry = platform::TrimSpace(answer.substr(start, end - start));
      if (!entry.empty()) verdict.value.emplace_back(entry);
      start = end + 1;
    }
    if (verdict.value.empty()) verdict.message = "please enter at least one entry";
    for (const std::string& entry : verdict.value) {
      // Stops at the first message, so check is not called on an empty list and the first bad
      // entry is the one named.
      if (!verdict.message.empty()) break;
      verdict.message = check(entry);
    }
    return verdict;
  };
  return raw<List>(console, query, ';', entries);
}

}  // namespace app::ask
