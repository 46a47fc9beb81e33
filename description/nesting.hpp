#pragma once

#include <string>
#include <string_view>

namespace description {

// Browsers stop nesting HTML elements at some depth (Chromium at 512), and an
// HTML parser's cost grows with the square of the depth it builds. This
// leaves out the start tags that would open an element deeper than maxDepth,
// and their end tags, so that their content stands at that depth. The depth
// is followed with the HTML tokenizer's view of tags, comments and raw text
// and the few implied end tags that well-formed text relies on; where the
// HTML parser would build less, it is counted as more, so the HTML parser
// never builds deeper. Tags with very many attributes (more than 64) are
// left out as well.
std::string boundNesting(std::string_view html, size_t maxDepth);

}  // namespace description
