#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"
#include "platform/timepoint.hpp"

namespace tracker {

// The repository record that the tracker attaches to each issue.
struct Repository {
  std::string Name;

  friend bool operator==(const Repository&, const Repository&) = default;
};

// The fields of a tracker issue (Gitea REST API v1) that hourbook reads.
struct Issue {
  int64_t Index = 0;                              // "number"
  std::string Title;                              // "title"
  std::string Body;                               // "body", Markdown
  std::optional<platform::Time> Closed;           // "closed_at", offset as the tracker wrote it
  std::optional<tracker::Repository> Repository;  // "repository"

  friend bool operator==(const Issue&, const Issue&) = default;
};

// What a listing of issues (Client::ListRepoIssues) asks for. Unset times and an empty state are
// not sent.
struct ListIssueOptions {
  int Page = 1;       // the first page; the following pages are listed too
  int PageSize = 0;   // "limit"; the server caps it at its own maximum
  std::string State;  // "open", "closed" or "all"
  std::optional<platform::Time> Since;
  std::optional<platform::Time> Before;
  // Called after each page with the number of entries listed so far; may be empty.
  std::function<void(size_t listed)> Progress{};
};

// Reads a JSON array of issues as the tracker sends it: a null entry stays an
// absent issue, a missing or null field its zero value; "closed_at" must be
// RFC 3339. A null array is the empty list. Other fields are ignored.
platform::Result<std::vector<std::optional<Issue>>> DecodeIssues(std::string_view json);

}  // namespace tracker
