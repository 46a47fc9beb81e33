#pragma once

#include <cstdint>
#include <optional>
#include <string>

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
  platform::Duration Duration{0};  // 0 when none could be read

  // Short identifier such as WEB-12, from the repository name and the index.
  std::string Shorthand() const;

  // The description without the info block, trimmed.
  std::string CleanBody() const;
};

}  // namespace invoice
