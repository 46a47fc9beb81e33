#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/error.hpp"

namespace qrbill {

// A QR symbol's modules row by row, 1 for dark, Size per side.
struct QRModules {
  int Size = 0;
  std::vector<std::uint8_t> Dark;
};

// Encodes bytes in byte mode at error-correction level M in the smallest
// version that holds them, with the mask of the lowest penalty score (the
// lowest-numbered on equal scores). Fails when no version holds the data.
platform::Result<QRModules> encodeQR(std::string_view bytes);

// The symbol as a square 1-bit image of pixels x pixels without a quiet zone:
// rows of (pixels + 7) / 8 bytes, leftmost pixel in the high bit, 1 for dark.
// Pixel (x, y) shows module (x * Size / pixels, y * Size / pixels).
std::vector<std::uint8_t> rasterize(const QRModules& qr, int pixels);

}  // namespace qrbill
