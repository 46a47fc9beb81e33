#pragma once

#include <string>

#include "internal/gitea/issue.hpp"
#include "platform/timepoint.hpp"

namespace invoice::issue {

// A tracker issue with the time recorded in its description.
struct Issue : gitea::Issue {
  platform::Duration Duration{0};  // 0 when none could be read

  // Short identifier such as WEB-12, from the repository name and the index.
  std::string Shorthand() const;

  // The description without the info block, trimmed.
  std::string CleanBody() const;
};

}  // namespace invoice::issue
