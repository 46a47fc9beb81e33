// The info-block and clean-up patterns on an arbitrary description: the
// clean body is what the plain pattern leaves, a duration read is never
// negative, and the shorthand of an arbitrary repository name is well-formed.
#include "invoice/issue.hpp"

#include <fmt/format.h>
#include <re2/re2.h>

#include "fuzz/check.hpp"
#include "invoice/duration.hpp"
#include "platform/duration.hpp"
#include "platform/text.hpp"
#include "platform/utf8.hpp"

namespace {

// The body after the first info block, by the pattern alone.
std::string PlainCleanBody(const std::string& body) {
  static const RE2 pattern(R"re((?s)```info(.*?)```(.*))re");
  re2::StringPiece rest;
  if (!RE2::PartialMatch(body, pattern, nullptr, &rest)) return body;
  return std::string(platform::TrimSpace({rest.data(), rest.size()}));
}

// The duration by the two patterns alone, read as ExtractDuration reads it.
platform::Result<platform::Duration> PlainDuration(const std::string& body) {
  static const RE2 block(R"re((?s)```info(.*?)```)re");
  static const RE2 line(R"re(duration:\s*([0-9hmin\s]+))re");
  re2::StringPiece content, captured;
  if (!RE2::PartialMatch(body, block, &content)) return platform::fail("no info block found");
  if (!RE2::PartialMatch(content, line, &captured)) {
    return platform::fail("no duration found inside info block");
  }
  std::string text(platform::TrimSpace({captured.data(), captured.size()}));
  for (size_t at = 0; (at = text.find("min", at)) != text.npos; ++at) text.replace(at, 3, "m");
  std::erase(text, ' ');
  return platform::ParseDuration(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::Text(data, size);
  invoice::Issue listed;
  listed.Index = static_cast<int64_t>(size) - 100;
  listed.Body = std::string(text);
  listed.Repository = std::string(text.substr(0, text.find('\n')));
  const invoice::Issue issue = invoice::Billable({listed}, platform::Duration::min()).at(0);

  const auto read = invoice::ExtractDuration(text);
  const auto plain = PlainDuration(listed.Body);
  FUZZ_CHECK(read.has_value() == plain.has_value());
  FUZZ_CHECK(read ? *read == *plain : read.error().message == plain.error().message);
  if (auto d = read) {
    FUZZ_CHECK(d->count() >= 0);
    FUZZ_CHECK(text.find("```info") != text.npos);
    FUZZ_CHECK(issue.Duration == *d);
  } else {
    FUZZ_CHECK(issue.Duration.count() == 0);
  }

  const std::string clean = issue.CleanBody();
  FUZZ_CHECK(clean == PlainCleanBody(issue.Body));
  if (platform::ValidUTF8(text)) FUZZ_CHECK(platform::ValidUTF8(clean));

  const std::string shorthand = issue.Shorthand();
  FUZZ_CHECK(shorthand.ends_with(fmt::format("-{}", issue.Index)));
  if (platform::ValidUTF8(listed.Repository)) FUZZ_CHECK(platform::ValidUTF8(shorthand));
  return 0;
}
