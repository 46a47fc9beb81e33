/*
 * Writes a paragraph straight into the output and decides only at its end whether it stays one or
 * becomes a definition list. Between begin and end, each soft break records a line start as a
 * mark, and the first text of a line tells whether it starts a definition.
 */
#include "description/paragraph.hpp"

#include <string>

#include "description/deflist.hpp"

namespace description {

void ParagraphWriter::begin(Output& out, size_t spans) {
  start_ = out.size();
  out.text() += "<p>";
  open_ = true;
  lines_.clear();
  out.dropMarks(0);
  lines_.push_back({out.mark()});
  lineStartPending_ = true;
  linesBroken_ = false;
  spans_ = spans;
}

void ParagraphWriter::text(std::string_view text, bool running) {
  if (!open_ || !lineStartPending_) return;
  lineStartPending_ = false;
  lines_.back().definition = running && startsDefinition(text);
}

void ParagraphWriter::softBreak(Output& out, size_t spans) {
  if (!open_) return;
  // A different count of open spans than at the beginning means that a span crosses this line end.
  if (spans != spans_) linesBroken_ = true;
  lines_.push_back({out.mark()});
  lineStartPending_ = true;
}

void ParagraphWriter::end(Output& out) {
  open_ = false;
  std::vector<ParagraphLine>& lines = scratch_;
  lines.clear();
  // The first mark stands behind "<p>", so the offsets count from the content: marks at 3 and 5
  // become 0 and 2.
  size_t first = out.at(lines_[0].start);
  for (const Line& line : lines_) lines.push_back({out.at(line.start) - first, line.definition});
  out.dropMarks(0);
  if (!isDefinitionList(lines, linesBroken_)) {
    out.text() += "</p>\n";
    return;
  }
  constexpr std::string_view listEnd = "</dl>\n";
  std::string_view html = out.text();
  // The size check keeps the subtraction from wrapping, and dlEnd_ equals start_ only if nothing
  // was written since that list.
  bool join = dlEnd_ == start_ && start_ >= listEnd.size() &&
              html.substr(start_ - listEnd.size(), listEnd.size()) == listEnd;
  std::string list = definitionList(html.substr(first), lines, join);
  // The list is built before this call because html views the text replaced here.
  out.replace(join ? start_ - listEnd.size() : start_, std::string_view::npos, list);
  dlEnd_ = out.size();
}

}  // namespace description
