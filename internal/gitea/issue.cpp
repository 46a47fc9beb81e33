#include "internal/gitea/issue.hpp"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "platform/http.hpp"

namespace gitea {

namespace {

using nlohmann::json;
using platform::Result;

// The member of an object, or nullptr when it is missing or null.
const json* Member(const json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

platform::Error WrongType(std::string_view what, const char* want, const json& got) {
  return {fmt::format("cannot read {} of an issue: want {}, got {}", what, want, got.type_name())};
}

Result<void> ReadText(const json& object, const char* key, std::string& target) {
  const json* value = Member(object, key);
  if (value == nullptr) return {};
  if (!value->is_string())
    return std::unexpected(WrongType(fmt::format("{:?}", key), "text", *value));
  target = value->get<std::string>();
  return {};
}

Result<Issue> ReadIssue(const json& object) {
  if (!object.is_object()) return std::unexpected(WrongType("the record", "object", object));
  Issue issue;
  if (const json* number = Member(object, "number")) {
    if (!number->is_number_integer() ||
        (number->is_number_unsigned() && number->get<uint64_t>() > INT64_MAX)) {
      return std::unexpected(WrongType("\"number\"", "64-bit integer", *number));
    }
    issue.Index = number->get<int64_t>();
  }
  HB_TRY(ReadText(object, "title", issue.Title));
  HB_TRY(ReadText(object, "body", issue.Body));
  if (const json* closed = Member(object, "closed_at")) {
    if (!closed->is_string()) return std::unexpected(WrongType("\"closed_at\"", "text", *closed));
    auto time = platform::ParseRFC3339(closed->get<std::string>());
    if (!time) return platform::wrap("cannot read \"closed_at\" of an issue", time.error());
    issue.Closed = *time;
  }
  if (const json* repository = Member(object, "repository")) {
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
  const json list = HB_TRY(platform::DecodeJSON(text));
  std::vector<std::optional<Issue>> issues;
  if (list.is_null()) return issues;
  if (!list.is_array()) {
    return platform::fail(
        fmt::format("cannot read the issue list: want array, got {}", list.type_name()));
  }
  issues.reserve(list.size());
  for (const json& entry : list) {
    if (entry.is_null()) {
      issues.emplace_back();
    } else {
      issues.emplace_back(HB_TRY(ReadIssue(entry)));
    }
  }
  return issues;
}

}  // namespace gitea
