#pragma once

#include <string>

namespace app {

// "hourbook 1.0.0", followed by " (git <short hash>)" when built from a git checkout.
std::string VersionText();

}  // namespace app
