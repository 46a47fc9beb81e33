#pragma once

#include <string>
#include <string_view>

namespace description {

// Typographic punctuation for running text, written as escaped HTML: straight
// quotes to curly ones, (c) (r) (tm) to their signs, "..." and ". . ." to an
// ellipsis, "---" and "--" to em and en dashes, 1/2 to a typeset fraction.
// It remembers the character before the next piece of text, so one block's
// text may arrive in pieces.
class Typography {
 public:
  // Appends text with its punctuation replaced and everything else escaped.
  void append(std::string& out, std::string_view text);

  // Notes text that was written without typography (code, a reference).
  void skipped(std::string_view text);

  // A new block begins: the next character stands at the start of the text.
  void reset() { *this = Typography{}; }

 private:
  char prev_ = '\0';         // '\0' at the start of a block
  bool prevOpened_ = false;  // prev_ is a quote that was written as an opening one
};

}  // namespace description
