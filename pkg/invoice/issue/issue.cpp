/*
 * Turns tracker issues into billable ones by reading a duration out of the fenced info block in
 * each description. ExtractDuration finds the block, then the duration line within it, and
 * normalises that text before ParseDuration reads it. FromGitea turns a failure there into zero.
 * Both FromGiteas overloads share convert, which skips empty entries, filters by the minimum and
 * keeps the input order.
 */
#include "pkg/invoice/issue/issue.hpp"

#include <re2/re2.h>

#include <utility>

#include "platform/duration.hpp"
#include "platform/text.hpp"

namespace invoice::issue {

platform::Result<platform::Duration> ExtractDuration(std::string_view text) {
  // Compiled once per process; matching keeps nothing from one call to the next.
  static const RE2 block(R"re((?s)```info(.*?)```)re");
  static const RE2 line(R"re(duration:\s*([0-9hmin\s]+))re");
  re2::StringPiece content;
  if (!RE2::PartialMatch(text, block, &content)) return platform::fail("no info block found");
  re2::StringPiece captured;
  if (!RE2::PartialMatch(content, line, &captured)) {
    return platform::fail("no duration found inside info block");
  }
  std::string cleaned;
  const std::string_view trimmed = platform::TrimSpace({captured.data(), captured.size()});
  // Spells minutes as m and drops spaces, so "1h 30min" becomes "1h30m"; the extra step of 2
  // passes over the rest of "min".
  for (size_t i = 0; i < trimmed.size(); ++i) {
    if (trimmed.substr(i, 3) == "min") {
      cleaned += 'm';
      i += 2;
    } else if (trimmed[i] != ' ') {
      cleaned += trimmed[i];
    }
  }
  return platform::ParseDuration(cleaned);
}

Issue FromGitea(gitea::Issue issue) {
  Issue billable{std::move(issue)};
  billable.Duration = ExtractDuration(billable.Body).value_or(platform::Duration{0});
  return billable;
}

namespace {

// Converts each present issue, moved out of the list when it may be.
template <bool Move, class Issues>
std::vector<Issue> convert(Issues& issues, platform::Duration minimum) {
  std::vector<Issue> billable;
  billable.reserve(issues.size());
  for (auto& issue : issues) {
    if (!issue) continue;
    Issue converted = Move ? FromGitea(std::move(*issue)) : FromGitea(*issue);
    // An issue without a readable duration counts as zero here, so it stays only when minimum is
    // zero or less.
    if (converted.Duration >= minimum) billable.push_back(std::move(converted));
  }
  return billable;
}

}  // namespace

std::vector<Issue> FromGiteas(std::span<const std::optional<gitea::Issue>> issues,
                              platform::Duration minimum) {
  return convert<false>(issues, minimum);
}

std::vector<Issue> FromGiteas(std::vector<std::optional<gitea::Issue>>&& issues,
                              platform::Duration minimum) {
  return convert<true>(issues, minimum);
}

}  // namespace invoice::issue
