/*
 * Writes a heading around content that others write to the same output. begin() notes where the
 * opening tag stands, the calls about text collect what the automatic identifier is made of, and
 * end() goes back to insert the identifier, known only then. takeExplicitID() belongs before
 * end(), which takes the name it found.
 */
#include "description/headingwriter.hpp"

#include <algorithm>

#include "platform/htmlescape.hpp"

namespace description {

void HeadingWriter::begin(Output& out, unsigned level) {
  start_ = out.size();
  // md4c's level is clamped while still unsigned, before the cast to int; level 2 with offset 1
  // gives '3'.
  level_ =
      static_cast<char>('0' + shiftedLevel(static_cast<int>(std::clamp(level, 1u, 6u)), offset_));
  out.text() += "<h";
  out.text() += level_;
  out.text() += '>';
  open_ = true;
  text_.clear();
  chunk_ = {};
  out.dropMarks(0);
}

void HeadingWriter::runningTextStarts(Output& out, std::string_view text,
                                      const Typography& typography) {
  if (!open_) return;
  text_ += text;
  out.dropMarks(0);
  chunk_ = {true, out.mark(), 0, text, typography};
}

void HeadingWriter::runningTextEnded(Output& out) {
  if (open_) chunk_.end = out.mark();
}

void HeadingWriter::otherText(std::string_view plain) {
  if (open_) text_ += plain;
}

void HeadingWriter::spanAsText(size_t at, std::string_view delimiters) {
  if (!open_) return;
  // With "a b" collected, at 2 and delimiters "~", the text becomes "a ~b~".
  text_.insert(at, delimiters);
  text_ += delimiters;
}

std::optional<HeadingWriter::Rewrite> HeadingWriter::takeExplicitID(Output& out) {
  // Output that has grown past the chunk's end means that something followed the text, so a
  // "{#name}" in it does not end the heading.
  if (!chunk_.valid || out.at(chunk_.end) != out.size()) return std::nullopt;
  auto found = explicitID(chunk_.text);
  if (!found) return std::nullopt;
  out.truncate(out.at(chunk_.start));
  out.dropMarks(0);
  // The name is copied, but rest still points into the text given to runningTextStarts(), which
  // must outlive its use.
  return Rewrite{std::string(found->name), found->rest, chunk_.typography};
}

void HeadingWriter::end(Output& out, std::string id) {
  open_ = false;
  if (id.empty()) {
    id = ids_.automatic(text_);
  } else {
    ids_.take(id);
  }
  out.dropMarks(0);
  attribute_ = " id=\"";
  platform::AppendEscapedHTML(attribute_, id);
  attribute_ += '"';
  // 3 is the length of "<h" and the level digit, so the attribute goes right before the ">".
  out.replace(start_ + 3, 0, attribute_);
  out.text() += "</h";
  out.text() += level_;
  out.text() += ">\n";
}

}  // namespace description
