#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/error.hpp"

namespace qrbill {

// Writes a two-colour palette PNG (white, black) of bit depth 1, well compressed,
// from its rows of (width + 7) / 8 bytes, leftmost pixel in the
// high bit, 1 for black. Returns the file's bytes.
platform::Result<std::string> encodePNG(int width, int height, std::span<const std::uint8_t> rows);

}  // namespace qrbill
