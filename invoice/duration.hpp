#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "invoice/issue.hpp"
#include "platform/error.hpp"
#include "platform/timepoint.hpp"
#include "tracker/records.hpp"

namespace invoice {

// Converts the present tracker issues, in order, and keeps those whose
// duration is at least minimum. Absent entries (std::nullopt) are skipped.
std::vector<Issue> FromGiteas(std::span<const std::optional<tracker::Issue>> issues,
                              platform::Duration minimum);
// The same, moving the tracker issues instead of copying them.
std::vector<Issue> FromGiteas(std::vector<std::optional<tracker::Issue>>&& issues,
                              platform::Duration minimum);

// The fields of the tracker issue with the duration read from its description;
// 0 when none can be read.
Issue FromGitea(tracker::Issue issue);

// Reads the duration line of the first info block of an issue description.
platform::Result<platform::Duration> ExtractDuration(std::string_view text);

}  // namespace invoice
