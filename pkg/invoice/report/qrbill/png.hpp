#pragma once

#include <functional>
#include <string>

#include "platform/error.hpp"

namespace invoice::report::qrbill {

// Writes a two-colour palette PNG (white, black) of bit depth 1 at the best
// compression; dark(x, y) says which pixels are black. Returns the file's bytes.
platform::Result<std::string> encodePNG(int width, int height,
                                        const std::function<bool(int x, int y)>& dark);

}  // namespace invoice::report::qrbill
