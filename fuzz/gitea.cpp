// The tracker's JSON answers. An issue list that is read, written out again,
// reads the same (closing times to the second); its texts are UTF-8. The
// version text of an answer orders as a version does.
#include <nlohmann/json.hpp>

#include "fuzz/check.hpp"
#include "platform/utf8.hpp"
#include "tracker/client.hpp"
#include "tracker/records.hpp"

namespace {

using Issues = std::vector<std::optional<tracker::Issue>>;

// Uses the keys of the tracker's own answer so that DecodeIssues can read the text back. A missing
// issue is written as null and keeps its place in the list. dump() throws on a string that is not
// UTF-8, so the texts have to be checked before this is called.
std::string Written(const Issues& issues) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& issue : issues) {
    if (!issue) {
      list.push_back(nullptr);
      continue;
    }
    nlohmann::json entry = {
        {"number", issue->Index}, {"title", issue->Title}, {"body", issue->Body}};
    // A missing closing time or repository is written as an explicit null, while a missing id is
    // left out altogether.
    entry["closed_at"] = issue->Closed ? nlohmann::json(platform::FormatRFC3339(*issue->Closed))
                                       : nlohmann::json(nullptr);
    if (issue->ID) entry["id"] = *issue->ID;
    entry["repository"] = issue->Repository ? nlohmann::json{{"name", issue->Repository->Name}}
                                            : nlohmann::json(nullptr);
    list.push_back(std::move(entry));
  }
  return list.dump();
}

Issues ToTheSecond(Issues issues) {
  for (auto& issue : issues) {
    if (issue && issue->Closed) {
      // floor rounds towards the past before 1970 too: -0.5 s becomes -1 s, where a truncating
      // cast would give 0.
      issue->Closed->instant = std::chrono::floor<std::chrono::seconds>(issue->Closed->instant);
    }
  }
  return issues;
}

void CheckIssues(std::string_view text) {
  auto issues = tracker::DecodeIssues(text);
  if (!issues) {
    FUZZ_CHECK(!issues.error().message.empty());
    return;
  }
  for (const auto& issue : *issues) {
    if (!issue) continue;
    FUZZ_CHECK(platform::ValidUTF8(issue->Title) && platform::ValidUTF8(issue->Body));
    if (issue->Repository) FUZZ_CHECK(platform::ValidUTF8(issue->Repository->Name));
  }
  auto again = tracker::DecodeIssues(Written(*issues));
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(*again == ToTheSecond(*issues));
}

void CheckVersion(std::string_view text) {
  auto version = tracker::DecodeVersion(text);
  if (!version) {
    FUZZ_CHECK(!version.error().message.empty());
    return;
  }
  const std::string_view minimum = tracker::Client::kMinimumVersion;
  FUZZ_CHECK(platform::ValidUTF8(*version));
  // VersionOlder has to be a strict order: no version is older than itself, and of two versions at
  // most one is the older. Both calls may answer false, as they do for equal versions.
  FUZZ_CHECK(!tracker::VersionOlder(*version, *version));
  FUZZ_CHECK(
      !(tracker::VersionOlder(*version, minimum) && tracker::VersionOlder(minimum, *version)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::Text(data, size);
  CheckIssues(text);
  CheckVersion(text);
  return 0;
}
