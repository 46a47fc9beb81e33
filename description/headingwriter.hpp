#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "description/headings.hpp"
#include "description/output.hpp"
#include "description/typography.hpp"

namespace description {

// The headings of one description as they are written: the open heading's
// level, the text its automatic identifier is made of, and its last running
// text, which may end in an explicit identifier. It uses the output's marks
// from 0 while a heading is open; outside one, the calls about text do nothing.
class HeadingWriter {
 public:
  // offset: heading levels moved as offsetHTags moves them.
  explicit HeadingWriter(int offset) : offset_(offset) {}

  bool isOpen() const { return open_; }

  // Writes "<hN>" for md4c's level.
  void begin(Output& out, unsigned level);

  // Running text is written between these two; typography as it stands
  // before the text.
  void runningTextStarts(Output& out, std::string_view text, const Typography& typography);
  void runningTextEnded(Output& out);
  // Other text is written; plain: what it adds to the identifier's text.
  void otherText(std::string_view plain);
  // Any text is about to be written: the last running text is no longer last.
  void textWritten() { chunk_.valid = false; }
  // A span's delimiters are written as text in place of its tags; at: the
  // identifier text's length when the span opened.
  void spanAsText(size_t at, std::string_view delimiters);
  size_t textSize() const { return text_.size(); }

  // An explicit identifier ("{#name}") that ends the last running text, when
  // nothing came after it: that text is cut from the output, to be written
  // again as rest with typography.
  struct Rewrite {
    std::string id;
    std::string_view rest;
    Typography typography;
  };
  std::optional<Rewrite> takeExplicitID(Output& out);

  // Writes the identifier into the opening tag, the automatic one when id is
  // empty, and the closing tag.
  void end(Output& out, std::string id);

 private:
  int offset_;
  bool open_ = false;
  size_t start_ = 0;  // of the opening tag
  char level_ = '1';
  std::string text_;  // for the automatic identifier
  struct {
    bool valid = false;
    Output::Mark start = 0;
    Output::Mark end = 0;
    std::string_view text;
    Typography typography;
  } chunk_;  // the last running text
  HeadingIDs ids_;
  std::string attribute_;  // the identifier's, kept for its memory
};

}  // namespace description
