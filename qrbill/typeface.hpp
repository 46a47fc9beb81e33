#pragma once

#include <string_view>

namespace qrbill {

// The width of UTF-8 text set in Liberation Sans Regular (whose advance
// widths are Arial's) at size points, without kerning or ligatures, in
// points. A character outside the QR bill's character set, or a byte that
// begins no valid sequence, counts as wide as the widest one inside it.
double TextWidth(std::string_view text, double size);

}  // namespace qrbill
