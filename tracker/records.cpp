/*
 * Turns the tracker's JSON list of issues into Issue records. DecodeIssues walks the list and
 * hands each object to a table that pairs member names with readers, and the repository reader
 * uses a second table for the nested object. An error in any entry ends the whole decoding.
 */
#include "tracker/records.hpp"

#include <fmt/format.h>

#include <array>

#include "platform/jsonbind.hpp"

namespace tracker {

namespace {

using platform::JsonMember;
using platform::JsonValue;
using platform::ReadMember;
using platform::Result;

constexpr std::array<JsonMember<Repository>, 1> kRepositoryMembers{{
    {"name", ReadMember<&Repository::Name>},
}};

// Members not named here are ignored. A repeated member runs its reader again on the same issue,
// so a later number replaces an earlier one.
constexpr std::array<JsonMember<Issue>, 6> kIssueMembers{{
    {"id",
     [](JsonValue& value, Issue& issue, std::string_view key) {
       return platform::ReadOptional(value, issue.ID, [&](JsonValue& v, int64_t& id) {
         return platform::ReadInteger(v, id, key);
       });
     }},
    {"number", ReadMember<&Issue::Index>},
    {"title", ReadMember<&Issue::Title>},
    {"body", ReadMember<&Issue::Body>},
    {"closed_at",
     [](JsonValue& value, Issue& issue, std::string_view key) {
       return platform::ReadOptional(value, issue.Closed,
                                     [&](JsonValue& v, platform::Time& closed) -> Result<void> {
                                       std::string text;
                                       HB_TRY(platform::ReadText(v, text, key));
                                       auto time = platform::ParseRFC3339(text);
                                       if (!time)
                                         return platform::wrap("\"closed_at\"", time.error());
                                       // Reached only once the text has parsed, so a bad date ends
                                       // in an error that names "closed_at".
                                       closed = *time;
                                       return {};
                                     });
     }},
    {"repository",
     [](JsonValue& value, Issue& issue, std::string_view key) {
       return platform::ReadOptional(value, issue.Repository, [&](JsonValue& v, Repository& r) {
         return platform::ReadObject(v, r, kRepositoryMembers, key);
       });
     }},
}};

}  // namespace

Result<std::vector<std::optional<Issue>>> DecodeIssues(std::string_view text) {
  std::vector<std::optional<Issue>> issues;
  HB_TRY(platform::ParseJSON(text, [&](JsonValue& list) {
    return platform::ForEachElement(list, "the issue list", [&](JsonValue& entry) -> Result<void> {
      // The slot is added before the entry is looked at, so a null leaves an absent issue in its
      // place.
      std::optional<Issue>& issue = issues.emplace_back();
      if (HB_TRY(entry.kind()) == JsonValue::Kind::Null) return {};
      // Starts from default values, which stay for members that are missing: {} gives Issue{}.
      issue.emplace();
      auto read = platform::ReadObject(entry, *issue, kIssueMembers, "the record");
      if (!read) return platform::wrap("cannot read an issue", read.error());
      return {};
    });
  }));
  return issues;
}

}  // namespace tracker
