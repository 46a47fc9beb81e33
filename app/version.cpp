/*
 * Builds the version line from macros; an empty commit macro drops the suffix.
 */
#include "app/version.hpp"

namespace app {

std::string VersionText() {
  std::string text = "hourbook " HOURBOOK_VERSION;
  const std::string commit = HOURBOOK_GIT_COMMIT;
  if (!commit.empty()) text += " (git " + commit + ")";
  return text;
}

}  // namespace app
