#pragma once

#include <string>
#include <string_view>

namespace description {

// Replaces task-list markers ("- [ ] a", "* [x] b") by checkbox markup, line by line.
std::string markdownCheckboxesToHTML(std::string_view markdown);

// Renders an issue description from Markdown to an HTML fragment (task-list
// pass first). The result is trusted HTML only after sanitizeHTML.
std::string mdToHTML(std::string_view markdown);

// Moves every heading tag h1-h6 by offset levels, clamped to 1..6.
std::string offsetHTags(int offset, std::string_view html);

}  // namespace description
