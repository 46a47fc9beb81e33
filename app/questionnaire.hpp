#pragma once

#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/commands.hpp"

namespace app {

// The request command: asks the questionnaire and writes the request file.
ExitStatus request(Arguments arguments, std::any& config);

}  // namespace app
