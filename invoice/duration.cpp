#include "invoice/duration.hpp"

#include <re2/re2.h>

#include <optional>
#include <utility>

#include "platform/duration.hpp"
#include "platform/text.hpp"
#include "platform/utf8.hpp"

namespace invoice {

namespace {

// White space as RE2 reads \s.
bool IsPatternSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// A character of the class [0-9hmin\s].
bool IsDurationChar(char c) {
  return (c >= '0' && c <= '9') || c == 'h' || c == 'm' || c == 'i' || c == 'n' ||
         IsPatternSpace(c);
}

// The group of the first match of "duration:\s*([0-9hmin\s]+)", read off the
// text: the greedy \s* takes the white space after the colon and the group
// the run of class characters behind it; where none follows, \s* gives its
// last blank back to the group. A colon followed by neither matches nothing.
std::optional<std::string_view> DurationGroup(std::string_view text) {
  constexpr std::string_view key = "duration:";
  for (size_t at = text.find(key); at != text.npos; at = text.find(key, at + 1)) {
    const size_t from = at + key.size();
    size_t run = from;
    while (run < text.size() && IsPatternSpace(text[run])) ++run;
    if (run < text.size() && IsDurationChar(text[run])) {
      size_t end = run;
      while (end < text.size() && IsDurationChar(text[end])) ++end;
      return text.substr(run, end - run);
    }
    if (run > from) return text.substr(run - 1, 1);
  }
  return std::nullopt;
}

}  // namespace

platform::Result<platform::Duration> ExtractDuration(std::string_view text) {
  // A match begins at the first "```info" and needs a fence after it.
  const size_t info = text.find("```info");
  const size_t fence = info == text.npos ? text.npos : text.find("```", info + 7);
  if (fence == text.npos) return platform::fail("no info block found");
  std::string_view content = text.substr(info + 7, fence - info - 7);
  std::optional<std::string_view> group;
  if (platform::ValidUTF8(content)) {
    // The lazy (.*?) takes valid UTF-8 up to the nearest fence, and the
    // duration pattern reads single ASCII characters only.
    group = DurationGroup(content);
  } else {
    // The block pattern's "." refuses some invalid bytes: RE2 decides.
    // Compiled once per process; matching keeps nothing from one call to the next.
    static const RE2 block(R"re((?s)```info(.*?)```)re");
    static const RE2 line(R"re(duration:\s*([0-9hmin\s]+))re");
    re2::StringPiece matched, captured;
    if (!RE2::PartialMatch(text, block, &matched)) return platform::fail("no info block found");
    content = {matched.data(), matched.size()};
    if (RE2::PartialMatch(content, line, &captured))
      group.emplace(captured.data(), captured.size());
  }
  if (!group) return platform::fail("no duration found inside info block");
  const std::string_view captured = *group;
  return platform::ParseWrittenDuration(platform::TrimSpace(captured));
}

}  // namespace invoice
