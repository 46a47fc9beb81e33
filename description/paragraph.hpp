#pragma once

#include <string_view>
#include <vector>

#include "description/deflist.hpp"
#include "description/output.hpp"

namespace description {

// A paragraph being written, with the lines that may make it a definition
// list (deflist.hpp). It uses the output's marks from 0 while it is open.
class ParagraphWriter {
 public:
  bool isOpen() const { return open_; }

  // Writes "<p>"; spans: the spans open when it begins.
  void begin(Output& out, size_t spans);
  // Text is written; running: it is running text, not code, a reference or
  // a break.
  void text(std::string_view text, bool running);
  // A span begins.
  void spanStarted() { lineStartPending_ = false; }
  // A hard line break or a soft one was written; spans: the spans open now.
  void hardBreak() { linesBroken_ = linesBroken_ || open_; }
  void softBreak(Output& out, size_t spans);
  // Writes "</p>", or replaces the paragraph with the definition list it is,
  // joined to one that ends right before.
  void end(Output& out);

 private:
  struct Line {
    Output::Mark start;
    bool definition = false;
  };

  bool open_ = false;
  size_t start_ = 0;  // of "<p>"
  std::vector<Line> lines_;
  std::vector<ParagraphLine> scratch_;  // the lines as the definition list reads them
  bool lineStartPending_ = false;
  bool linesBroken_ = false;               // a span or hard break crosses a line end
  size_t spans_ = 0;                       // open when it began
  size_t dlEnd_ = std::string_view::npos;  // end of the last definition list in the output
};

}  // namespace description
