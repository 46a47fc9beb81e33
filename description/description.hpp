#pragma once

#include <string>
#include <string_view>

namespace description {

// The trusted HTML fragment of an issue description written in Markdown: task
// lists as checkboxes, headings moved down by headingOffset levels (clamped to
// 1..6), raw HTML kept only as far as the allowlist allows. Costs time in
// proportion to the description's size, whatever it holds.
std::string ToHTML(std::string_view markdown, int headingOffset);

// Appends the fragment of ToHTML to out, after what out holds.
void AppendHTML(std::string& out, std::string_view markdown, int headingOffset);

}  // namespace description
