#pragma once

#include <string>
#include <string_view>

namespace description {

// The markup of task-list checkboxes, which the writer lets through as its own.
inline constexpr std::string_view kCheckedBox = R"(<input type="checkbox" checked disabled>)";
inline constexpr std::string_view kUncheckedBox = R"(<input type="checkbox" disabled>)";

// A rendered description. `sanitized` is true when sanitizeHTML would return
// `html` unchanged and it holds no raw HTML but checkboxes; output.hpp
// explains when the writer can tell. `trusted` is true when sanitizeHTML
// would return it unchanged, raw HTML and all (rawhtml.hpp).
struct Fragment {
  std::string html;
  bool sanitized = false;
  bool trusted = false;
};

// Options of the writer. `allowlist`: leave out of its own markup what the
// allowlist of sanitizeHTML would remove (a link to another target becomes its
// text; an image from another source and a link's title are dropped).
// `headingOffset`: heading levels shifted as offsetHTags shifts them.
// `onlyTrusted`: stop writing as soon as the fragment is no longer trusted,
// which leaves an untrusted fragment unfinished. `spellReferences`: a
// character reference in text that the sanitizer reads as its characters
// (readsAsCharacters) is written with its "&" escaped, as the sanitizer
// writes it, and keeps the fragment trusted.
struct Writing {
  bool allowlist = false;
  int headingOffset = 0;
  bool onlyTrusted = false;
  bool spellReferences = false;
};

// What the writer can tell of a fragment: see Fragment.
struct Verdict {
  bool sanitized = false;
  bool trusted = false;
};

// Appends the fragment of renderMarkdown to out, leaving what out held.
Verdict appendMarkdown(std::string& out, std::string_view markdown, Writing writing = {});

// Parses Markdown whose lines end in "\n" with md4c (tables, strikethrough,
// math spans) and writes the HTML fragment of issue descriptions: heading
// identifiers, target="_blank" on outside links, typography in running text,
// definition lists, no emphasis inside words, bare addresses made links, no
// blank line needed before a block, raw HTML passed through.
Fragment renderMarkdown(std::string_view markdown, Writing writing = {});

}  // namespace description
