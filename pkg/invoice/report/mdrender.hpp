#pragma once

#include <string>
#include <string_view>

namespace invoice::report {

// The markup of task-list checkboxes, which the writer lets through as its own.
inline constexpr std::string_view checkedBox = R"(<input type="checkbox" checked disabled>)";
inline constexpr std::string_view uncheckedBox = R"(<input type="checkbox" disabled>)";

// A rendered description. sanitized: the fragment is already in the form
// sanitizeHTML gives it, since no raw HTML but the checkboxes came through and
// everything written follows the allowlist.
struct Fragment {
  std::string html;
  bool sanitized = false;
};

// Parses Markdown whose lines end in "\n" with md4c (tables, strikethrough,
// URL autolinks, math spans) and writes the HTML fragment of issue
// descriptions: heading identifiers, target="_blank" on outside links,
// typography in running text, definition lists, no emphasis inside words,
// file:// and mailto: autolinks, raw HTML passed through. With allowlist,
// links, images and code classes follow the allowlist of sanitizeHTML as it
// would leave them: links to other targets become their text, images from
// other sources are left out, links get no title, other classes none.
Fragment renderMarkdown(std::string_view markdown, bool allowlist = false);

// The automatic identifier of a heading text: letters and digits, lowered,
// one "-" for each run of other characters between them; "empty" without any.
std::string headingID(std::string_view text);

}  // namespace invoice::report
