#include "description/markdown.hpp"

#include <re2/re2.h>
#include <utf8proc.h>

#include <algorithm>
#include <optional>

#include "description/description.hpp"
#include "description/headings.hpp"
#include "description/mdrender.hpp"
#include "description/sanitize.hpp"
#include "platform/utf8.hpp"

namespace description {

namespace {

constexpr std::string_view checkboxPattern = R"(^(\s*[-*]\s+)\[( |x|X)\][\p{Zs}\s]*(.*)$)";
constexpr std::string_view kHeadingTagPattern = R"((?i)<(/?)h([1-6])(\s[^>]*)?>)";

// Carriage return plus line feed, and a lone carriage return, become "\n".
void NormalizeLineEnds(std::string& text) {
  size_t to = text.find('\r');
  if (to == std::string::npos) return;
  for (size_t from = to; from < text.size(); ++from) {
    if (text[from] == '\r') {
      if (from + 1 < text.size() && text[from + 1] == '\n') ++from;
      text[to++] = '\n';
    } else {
      text[to++] = text[from];
    }
  }
  text.resize(to);
}

// White space as RE2 reads \s.
bool IsPatternSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Where the box of a task-list line stands, if the line begins as every one
// does: white space, "-" or "*", white space, then "[ ]", "[x]" or "[X]".
// Other lines cannot match the checkbox pattern.
size_t TaskBox(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && IsPatternSpace(line[i])) ++i;
  if (i == line.size() || (line[i] != '-' && line[i] != '*')) return std::string_view::npos;
  size_t marker = i++;
  while (i < line.size() && IsPatternSpace(line[i])) ++i;
  std::string_view box = line.substr(i, 3);
  if (i > marker + 1 && (box == "[ ]" || box == "[x]" || box == "[X]")) return i;
  return std::string_view::npos;
}

// A task-list line in the checkbox pattern's groups: what stands before the
// box, the box's mark, and the text after the white space behind the box.
struct TaskLine {
  std::string_view prefix, mark, content;
};

std::optional<TaskLine> SplitTaskLine(std::string_view line) {
  const size_t box = TaskBox(line);
  if (box == std::string_view::npos) return std::nullopt;
  if (!platform::ValidUTF8(line)) {
    // The pattern's "." refuses some invalid bytes: it decides.
    static const RE2 checkbox(re2::StringPiece(checkboxPattern.data(), checkboxPattern.size()));
    re2::StringPiece prefix, mark, content;
    if (!RE2::FullMatch(line, checkbox, &prefix, &mark, &content)) return std::nullopt;
    return TaskLine{{prefix.data(), prefix.size()},
                    {mark.data(), mark.size()},
                    {content.data(), content.size()}};
  }
  // On valid UTF-8 without line breaks the pattern matches every such line,
  // its greedy [\p{Zs}\s]* taking all the white space behind the box.
  size_t at = box + 3;
  while (at < line.size()) {
    const platform::Rune r = platform::DecodeRune(line.substr(at));
    const bool space = r.value < 0x80 ? IsPatternSpace(static_cast<char>(r.value))
                                      : utf8proc_category(static_cast<utf8proc_int32_t>(r.value)) ==
                                            UTF8PROC_CATEGORY_ZS;
    if (!space) break;
    at += r.size;
  }
  return TaskLine{line.substr(0, box), line.substr(box + 1, 1), line.substr(at)};
}

}  // namespace

std::string markdownCheckboxesToHTML(std::string_view markdown) {
  constexpr size_t npos = std::string_view::npos;
  std::string out;
  out.reserve(markdown.size() + 64);
  // Only a line with a "[" can be a task line: the lines between go out in
  // runs, and each line is looked at once, however many "[" it holds.
  size_t copied = 0;  // markdown before this is in out
  for (size_t bracket = markdown.find('['); bracket != npos;) {
    const size_t newline = markdown.rfind('\n', bracket);
    const size_t start = newline == npos ? 0 : newline + 1;
    const size_t end = markdown.find('\n', bracket);
    const std::string_view line = markdown.substr(start, end == npos ? npos : end - start);
    if (const auto task = SplitTaskLine(line)) {
      out.append(markdown.substr(copied, start - copied));
      out.append(task->prefix);
      out.append(task->mark == "x" || task->mark == "X" ? kCheckedBox : kUncheckedBox);
      out += ' ';
      out.append(task->content);
      copied = end == npos ? markdown.size() : end;
    }
    if (end == npos) break;
    bracket = markdown.find('[', end + 1);
  }
  out.append(markdown.substr(copied));
  return out;
}

std::string mdToHTML(std::string_view markdown) {
  std::string text = markdownCheckboxesToHTML(markdown);
  NormalizeLineEnds(text);
  return renderMarkdown(text).html;
}

void AppendHTML(std::string& out, std::string_view markdown, int headingOffset) {
  std::string text = markdownCheckboxesToHTML(markdown);
  NormalizeLineEnds(text);
  // A trusted fragment holds no heading tags but those of the writer, which
  // moves them itself as offsetHTags would.
  const size_t base = out.size();
  const Writing writing{.allowlist = true,
                        .headingOffset = headingOffset,
                        .onlyTrusted = true,
                        .spellReferences = true};
  if (appendMarkdown(out, text, writing).trusted) return;
  // Otherwise the sanitizer sees the fragment as written: what the allowlist
  // cuts may close the author's raw HTML (a quote ending an open attribute).
  out.resize(base);
  out += sanitizeHTML(offsetHTags(headingOffset, renderMarkdown(text).html));
}

std::string ToHTML(std::string_view markdown, int headingOffset) {
  std::string html;
  AppendHTML(html, markdown, headingOffset);
  return html;
}

std::string offsetHTags(int offset, std::string_view html) {
  // Compiled once per process; matching keeps nothing between calls.
  static const RE2 heading(re2::StringPiece(kHeadingTagPattern.data(), kHeadingTagPattern.size()));
  std::string out;
  re2::StringPiece input(html.data(), html.size());
  re2::StringPiece groups[4];
  auto isH = [](char c) { return c == 'h' || c == 'H'; };
  size_t copied = 0;  // html before this is in out
  size_t tagEnd = 0;  // the first ">" at or after the last candidate
  bool tagEndKnown = false;
  // Every match begins with "<h" or "</h" and a level: the pattern is
  // tried, anchored, only where one of them stands, which finds the same
  // matches from left to right as an unanchored search. A match ends at the
  // first ">" after its start, so the pattern sees the text up to there.
  for (size_t pos = html.find('<'); pos != std::string_view::npos; pos = html.find('<', pos)) {
    size_t h = pos + 1 < html.size() && html[pos + 1] == '/' ? pos + 2 : pos + 1;
    bool candidate =
        h + 1 < html.size() && isH(html[h]) && html[h + 1] >= '1' && html[h + 1] <= '6';
    if (candidate && (!tagEndKnown || tagEnd < pos)) {
      tagEnd = html.find('>', pos);
      tagEndKnown = true;
    }
    if (tagEnd == std::string_view::npos) break;
    if (candidate && out.capacity() < html.size()) out.reserve(html.size());
    if (!candidate || !heading.Match(input, pos, tagEnd + 1, RE2::ANCHOR_START, groups, 4)) {
      ++pos;
      continue;
    }
    out.append(html.substr(copied, pos - copied));
    int newLevel = shiftedLevel(groups[2][0] - '0', offset);
    out += '<';
    out.append(groups[1].data(), groups[1].size());
    out += 'h';
    out += static_cast<char>('0' + newLevel);
    out.append(groups[3].data(), groups[3].size());
    out += '>';
    pos = copied = pos + groups[0].size();
  }
  out.append(html.substr(copied));
  return out;
}

}  // namespace description
