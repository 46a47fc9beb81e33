#include "invoice/issue.hpp"

#include <fmt/format.h>
#include <re2/re2.h>
#include <utf8proc.h>

#include "invoice/duration.hpp"
#include "platform/text.hpp"
#include "platform/utf8.hpp"

namespace invoice {

namespace {

// The longest prefix of at most n bytes that ends on a character boundary.
std::string_view CutUTF8(std::string_view s, size_t n) {
  if (s.size() <= n) return s;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

// Unicode simple upper-case mapping; bytes that are not valid UTF-8 stay as they are.
std::string Upper(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const platform::Rune r = platform::DecodeRune(s.substr(i));
    if (r.size == 0) {
      out += s[i++];
      continue;
    }
    // utf8proc maps ß to ẞ, for which Unicode has no simple mapping; all other
    // code points agree with UnicodeData.txt.
    const auto c = static_cast<utf8proc_int32_t>(r.value);
    platform::AppendRune(out, static_cast<char32_t>(c == 0xDF ? c : utf8proc_toupper(c)));
    i += r.size;
  }
  return out;
}

}  // namespace

std::string Issue::Shorthand() const {
  const std::string_view name = Repository;
  std::string_view part = name;
  if (const size_t hyphen = name.rfind('-'); hyphen != name.npos) {
    part = name.substr(hyphen + 1);
  } else {
    part = CutUTF8(name, 3);
  }
  return fmt::format("{}-{}", Upper(part), Index);
}

std::string Issue::CleanBody() const {
  // A match begins at the first "```info" and needs a fence after it.
  const std::string_view body = Body;
  const size_t info = body.find("```info");
  if (info == body.npos) return Body;
  const size_t fence = body.find("```", info + 7);
  if (fence == body.npos) return Body;
  static const RE2 pattern(R"re((?s)```info(.*?)```(.*))re");  // compiled once per process
  re2::StringPiece rest;
  // When the text after that fence is valid UTF-8, (.*) would match all of it,
  // so matching only up to the fence gives the same result without reading the
  // rest. That shorter match fails only on invalid UTF-8 inside the block.
  if (const std::string_view tail = body.substr(fence + 3); platform::ValidUTF8(tail)) {
    // So does the block itself where it is valid UTF-8.
    if (platform::ValidUTF8(body.substr(info + 7, fence - info - 7))) {
      return std::string(platform::TrimSpace(tail));
    }
    re2::StringPiece groups[3];
    if (pattern.Match(Body, info, fence + 3, RE2::ANCHOR_START, groups, 3)) {
      return std::string(platform::TrimSpace(tail));
    }
  }
  if (!RE2::PartialMatch(Body, pattern, nullptr, &rest)) return Body;
  return std::string(platform::TrimSpace({rest.data(), rest.size()}));
}

std::vector<Issue> Billable(std::vector<Issue> issues, platform::Duration minimum) {
  std::vector<Issue> billable;
  billable.reserve(issues.size());
  for (Issue& issue : issues) {
    issue.Duration = ExtractDuration(issue.Body).value_or(platform::Duration{0});
    if (issue.Duration >= minimum) billable.push_back(std::move(issue));
  }
  return billable;
}

}  // namespace invoice
