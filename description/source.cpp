/*
 * Tracks a position in the source text by locating pieces by their address and stepping over
 * delimiters; after a mismatch the position stays unknown until passed() gets a piece that lies
 * inside the source.
 */
#include "description/source.hpp"

#include <cstdint>

namespace description {

size_t SourceCursor::offset(std::string_view text) const {
  // Compared as integers, since the order of pointers into different buffers is unspecified.
  auto p = reinterpret_cast<std::uintptr_t>(text.data());
  auto begin = reinterpret_cast<std::uintptr_t>(src_.data());
  if (p < begin || p + text.size() > begin + src_.size()) return kUnknown;
  return p - begin;
}

char SourceCursor::before(size_t offset) const {
  return offset != kUnknown && offset > 0 ? src_[offset - 1] : ' ';
}

void SourceCursor::passed(std::string_view text) {
  size_t at = offset(text);
  pos_ = at == kUnknown ? kUnknown : at + text.size();
}

void SourceCursor::skipCloser(char c, size_t max, bool blankFirst) {
  if (blankFirst && pos_ != kUnknown && pos_ < src_.size() && src_[pos_] == ' ') ++pos_;
  if (pos_ == kUnknown || pos_ >= src_.size() || src_[pos_] != c) {
    pos_ = kUnknown;
    return;
  }
  // A longer run is only partly passed: with max 2, "***" leaves the position on the third.
  for (size_t n = 0; pos_ < src_.size() && src_[pos_] == c && n < max; ++n) ++pos_;
}

char SourceCursor::takeDelimiters(size_t width) {
  if (pos_ == kUnknown || pos_ + width > src_.size() || (src_[pos_] != '*' && src_[pos_] != '_')) {
    pos_ = kUnknown;
    return '\0';
  }
  char c = src_[pos_];
  // The characters must all be the same: "*_" with width 2 fails.
  if (src_.substr(pos_, width).find_first_not_of(c) != std::string_view::npos) {
    pos_ = kUnknown;
    return '\0';
  }
  pos_ += width;
  return c;
}

size_t SourceCursor::runAt(char c) const {
  if (pos_ == kUnknown) return kUnknown;
  size_t end = src_.find_first_not_of(c, pos_);
  // The search gives npos when the run reaches the end, so this needs kUnknown to equal npos.
  return (end == kUnknown ? src_.size() : end) - pos_;
}

size_t SourceCursor::runBefore(size_t offset, char c) const {
  if (offset == kUnknown) return kUnknown;
  size_t n = 0;
  while (n < offset && src_[offset - n - 1] == c) ++n;
  return n;
}

}  // namespace description
