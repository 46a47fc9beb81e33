#pragma once

#include <string>
#include <string_view>

namespace invoice::report {

// The markup of task-list checkboxes, which the writer lets through as its own.
inline constexpr std::string_view checkedBox = R"(<input type="checkbox" checked disabled>)";
inline constexpr std::string_view uncheckedBox = R"(<input type="checkbox" disabled>)";

// A rendered description. sanitized: the fragment is already in the form
// sanitizeHTML gives it: no raw HTML but the checkboxes came through, the
// browser reads it as written, and everything written follows the allowlist.
struct Fragment {
  std::string html;
  bool sanitized = false;
};

// How the writer writes. allowlist: links, images and code classes as the
// allowlist of sanitizeHTML would leave them (links to other targets become
// their text, images from other sources are left out, links get no title,
// other classes none). headingOffset: heading levels moved as offsetHTags
// moves them.
struct Writing {
  bool allowlist = false;
  int headingOffset = 0;
};

// Parses Markdown whose lines end in "\n" with md4c (tables, strikethrough,
// URL autolinks, math spans) and writes the HTML fragment of issue
// descriptions: heading identifiers, target="_blank" on outside links,
// typography in running text, definition lists, no emphasis inside words,
// file:// and mailto: autolinks, raw HTML passed through.
Fragment renderMarkdown(std::string_view markdown, Writing writing = {});

// A heading level moved by offset, kept within 1..6.
int shiftedLevel(int level, int offset);

// The automatic identifier of a heading text: letters and digits, lowered,
// one "-" for each run of other characters between them; "empty" without any.
std::string headingID(std::string_view text);

}  // namespace invoice::report
