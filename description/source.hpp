#pragma once

#include <string_view>

namespace description {

// Where the writer stands in the Markdown source. md4c hands out text that
// points into the source, except for line breaks and replacement characters;
// the cursor follows those pointers to see the delimiters md4c does not pass
// on. Its position is unknown where it cannot tell.
class SourceCursor {
 public:
  static constexpr size_t kUnknown = std::string_view::npos;

  explicit SourceCursor(std::string_view source) : src_(source) {}

  // The offset of text in the source, or unknown for text md4c made up.
  size_t offset(std::string_view text) const;
  // The character before offset; a blank at the start or where unknown.
  char before(size_t offset) const;

  // Stands right after text, or nowhere for made-up text.
  void passed(std::string_view text);
  void lose() { pos_ = kUnknown; }

  // Moves over a blank if one stands here, then over at most max of c; loses
  // the position when c does not stand there.
  void skipCloser(char c, size_t max, bool blankFirst = false);

  // Moves over the run of width emphasis delimiters ("*" or "_") standing
  // here and returns its character; '\0' and the position lost when none.
  char takeDelimiters(size_t width);

  // The number of c standing at the position, or ending right before
  // offset; unknown where the position is.
  size_t runAt(char c) const;
  size_t runBefore(size_t offset, char c) const;

  // The source after the position; empty where unknown.
  std::string_view rest() const {
    return pos_ == kUnknown ? std::string_view{} : src_.substr(pos_);
  }

 private:
  std::string_view src_;
  size_t pos_ = kUnknown;  // just after the last text seen
};

}  // namespace description
