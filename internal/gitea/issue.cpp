/*
 * Turns the JSON text of an issue list into a vector with one slot for each array entry.
 * DecodeIssues parses the text and checks that it is a list, then ReadIssue fills an Issue from
 * each record by way of Member and ReadText. Missing or null members are no error and leave their
 * field at its default, while the first value of a wrong kind ends the whole decoding with an
 * error.
 */
#include "internal/gitea/issue.hpp"

#include <fmt/format.h>

#include "platform/jsonbind.hpp"

namespace gitea {

namespace {

using platform::Json;
using platform::Result;

// The member of an object, or nullptr when it is missing or null.
const Json* Member(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

// A "repository" given as a JSON string reads: cannot read "repository" of an issue: want object,
// got string.
platform::Error WrongType(std::string_view what, const char* want, const Json& got) {
  return {fmt::format("cannot read {} of an issue: want {}, got {}", what, want, got.type_name())};
}

// A text member; missing or null leaves the target as it is.
Result<void> ReadText(const Json& object, const char* key, std::string& target) {
  const Json* value = Member(object, key);
  if (value == nullptr) return {};
  auto read = platform::ReadText(*value, target, key);
  if (!read) return platform::wrap("cannot read an issue", read.error());
  return {};
}

Result<Issue> ReadIssue(const Json& object) {
  if (!object.is_object()) return std::unexpected(WrongType("the record", "object", object));
  Issue issue;
  if (const Json* number = Member(object, "number")) {
    if (auto read = platform::ReadInteger(*number, issue.Index, "number"); !read) {
      return platform::wrap("cannot read an issue", read.error());
    }
  }
  HB_TRY(ReadText(object, "title", issue.Title));
  HB_TRY(ReadText(object, "body", issue.Body));
  if (Member(object, "closed_at") != nullptr) {
    std::string text;
    HB_TRY(ReadText(object, "closed_at", text));
    auto time = platform::ParseRFC3339(text);
    if (!time) return platform::wrap("cannot read \"closed_at\" of an issue", time.error());
    issue.Closed = *time;
  }
  if (const Json* repository = Member(object, "repository")) {
    if (!repository->is_object()) {
      return std::unexpected(WrongType("\"repository\"", "object", *repository));
    }
    Repository record;
    HB_TRY(ReadText(*repository, "name", record.Name));
    issue.Repository = std::move(record);
  }
  return issue;
}

}  // namespace

Result<std::vector<std::optional<Issue>>> DecodeIssues(std::string_view text) {
  const Json list = HB_TRY(platform::ParseJSON(text));
  std::vector<std::optional<Issue>> issues;
  // JSON null counts as a list without issues and succeeds; anything else that is not an array
  // fails below.
  if (list.is_null()) return issues;
  if (!list.is_array()) {
    return platform::fail(
        fmt::format("cannot read the issue list: want array, got {}", list.type_name()));
  }
  issues.reserve(list.size());
  for (const Json& entry : list) {
    if (entry.is_null()) {
      // A null entry keeps its place, so result i belongs to array entry i: [null, {"number": 7}]
      // gives an empty optional, then an issue with Index 7.
      issues.emplace_back();
    } else {
      issues.emplace_back(HB_TRY(ReadIssue(entry)));
    }
  }
  return issues;
}

}  // namespace gitea
