#include "pkg/invoice/report/markdown.hpp"

#include <re2/re2.h>

#include <algorithm>

#include "pkg/invoice/report/mdrender.hpp"

namespace invoice::report {

namespace {

constexpr std::string_view checkboxPattern = R"(^(\s*[-*]\s+)\[( |x|X)\][\p{Zs}\s]*(.*)$)";
constexpr std::string_view headingTagPattern = R"((?i)<(/?)h([1-6])(\s[^>]*)?>)";

// Carriage return plus line feed, and a lone carriage return, become "\n".
void normalizeLineEnds(std::string& text) {
  size_t to = 0;
  for (size_t from = 0; from < text.size(); ++from) {
    if (text[from] == '\r') {
      if (from + 1 < text.size() && text[from + 1] == '\n') ++from;
      text[to++] = '\n';
    } else {
      text[to++] = text[from];
    }
  }
  text.resize(to);
}

}  // namespace

std::string markdownCheckboxesToHTML(std::string_view markdown) {
  RE2 checkbox(re2::StringPiece(checkboxPattern.data(), checkboxPattern.size()));
  std::string out;
  out.reserve(markdown.size() + 64);
  size_t start = 0;
  while (true) {
    size_t end = markdown.find('\n', start);
    std::string_view line =
        markdown.substr(start, end == std::string_view::npos ? end : end - start);
    re2::StringPiece prefix, mark, content;
    // A line without "[" cannot match; skipping it saves a regex call.
    if (line.find('[') != std::string_view::npos &&
        RE2::FullMatch(line, checkbox, &prefix, &mark, &content)) {
      out.append(prefix.data(), prefix.size());
      out.append(mark == "x" || mark == "X" ? R"(<input type="checkbox" checked disabled> )"
                                            : R"(<input type="checkbox" disabled> )");
      out.append(content.data(), content.size());
    } else {
      out.append(line);
    }
    if (end == std::string_view::npos) break;
    out += '\n';
    start = end + 1;
  }
  return out;
}

std::string mdToHTML(std::string_view markdown) {
  std::string text = markdownCheckboxesToHTML(markdown);
  normalizeLineEnds(text);
  return renderMarkdown(text);
}

std::string offsetHTags(int offset, std::string_view html) {
  RE2 heading(re2::StringPiece(headingTagPattern.data(), headingTagPattern.size()));
  std::string out;
  out.reserve(html.size());
  re2::StringPiece input(html.data(), html.size());
  re2::StringPiece groups[4];
  auto isH = [](char c) { return c == 'h' || c == 'H'; };
  size_t copied = 0;  // html before this is in out
  // Every match begins with "<h" or "</h": the pattern is tried, anchored,
  // only where one of them stands, which finds the same matches from left
  // to right as an unanchored search.
  for (size_t pos = html.find('<'); pos != std::string_view::npos; pos = html.find('<', pos)) {
    size_t h = pos + 1 < html.size() && html[pos + 1] == '/' ? pos + 2 : pos + 1;
    if (h >= html.size() || !isH(html[h]) ||
        !heading.Match(input, pos, html.size(), RE2::ANCHOR_START, groups, 4)) {
      ++pos;
      continue;
    }
    out.append(html.substr(copied, pos - copied));
    long newLevel = std::clamp(static_cast<long>(groups[2][0] - '0') + offset, 1L, 6L);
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

}  // namespace invoice::report
