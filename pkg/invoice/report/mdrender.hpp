#pragma once

#include <string>
#include <string_view>

namespace invoice::report {

// Parses Markdown whose lines end in "\n" with md4c (tables, strikethrough,
// URL autolinks, math spans) and writes the HTML fragment of issue
// descriptions: heading identifiers, target="_blank" on outside links,
// typography in running text, definition lists, no emphasis inside words,
// file:// and mailto: autolinks, raw HTML passed through.
std::string renderMarkdown(std::string_view markdown);

// The automatic identifier of a heading text: letters and digits, lowered,
// one "-" for each run of other characters between them; "empty" without any.
std::string headingID(std::string_view text);

}  // namespace invoice::report
