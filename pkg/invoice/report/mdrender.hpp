#pragma once

#include <string>
#include <string_view>

namespace invoice::report {

// The markup of task-list checkboxes, which the writer lets through as its own.
inline constexpr std::string_view checkedBox = R"(<input type="checkbox" checked disabled>)";
inline constexpr std::string_view uncheckedBox = R"(<input type="checkbox" disabled>)";

// A rendered description. sanitized: sanitizeHTML would return html as it
// is (Output in output.hpp says when the writer knows).
struct Fragment {
  std::string html;
  bool sanitized = false;
};

// How the writer writes. allowlist: leave out what the allowlist of
// sanitizeHTML removes from the writer's own markup (a link to another
// target becomes its text, an image from another source goes, a link's
// title goes). headingOffset: heading levels moved as offsetHTags moves them.
struct Writing {
  bool allowlist = false;
  int headingOffset = 0;
};

// Parses Markdown whose lines end in "\n" with md4c (tables, strikethrough,
// math spans) and writes the HTML fragment of issue descriptions: heading
// identifiers, target="_blank" on outside links, typography in running text,
// definition lists, no emphasis inside words, bare addresses made links, no
// blank line needed before a block, raw HTML passed through.
Fragment renderMarkdown(std::string_view markdown, Writing writing = {});

}  // namespace invoice::report
