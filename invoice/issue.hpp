#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/timepoint.hpp"

namespace invoice {

// What an invoice bills of a tracker issue: its fields that the document
// shows, and the time recorded in its description.
struct Issue {
  int64_t Index = 0;
  std::string Title;
  std::string Body;  // Markdown
  std::optional<platform::Time> Closed;
  std::string Repository;          // the repository's name; empty when the tracker sent none
  std::string Owner;               // the owner of the repository it was listed from
  platform::Duration Duration{0};  // 0 when none could be read

  // Short identifier such as WEB-12, from the repository name and the index.
  std::string Shorthand() const;

  // The description without the info block, trimmed.
  std::string CleanBody() const;
};

// The issues, in order, with the durations read from their descriptions (0
// where none can be read), and only those whose duration is at least minimum.
std::vector<Issue> Billable(std::vector<Issue> issues, platform::Duration minimum);

}  // namespace invoice
