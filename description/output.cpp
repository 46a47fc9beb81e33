/*
 * Appends a fragment to a string the caller owns and keeps recorded positions right when earlier
 * text is replaced. Markup to be removed is first written between two control bytes and taken out
 * by finish. Where cutting is off, the same calls leave the markup in and clear the verdict.
 */
#include "description/output.hpp"

#include <algorithm>
#include <utility>

namespace description {

namespace {

// Around markup that the allowlist removes, while writing.
constexpr char kCutStart = '\x01';
constexpr char kCutEnd = '\x02';

}  // namespace

Output::Output(std::string& into, bool allowlist, bool sanitized, size_t expected)
    : text_(into),
      base_(into.size()),
      allowlist_(allowlist && sanitized),
      sanitized_(sanitized),
      trusted_(sanitized) {
  text_.reserve(base_ + expected);
}

Output::Mark Output::mark() {
  marks_.push_back(text_.size());
  return marks_.size() - 1;
}

void Output::dropMarks(Mark from) { marks_.resize(std::min(from, marks_.size())); }

void Output::replace(size_t pos, size_t len, std::string_view with) {
  len = std::min(len, text_.size() - pos);
  text_.replace(pos, len, with);
  // Marks are recorded in the order of the text: those behind pos are last.
  auto behind = std::upper_bound(marks_.begin(), marks_.end(), pos);
  // The sum comes before the subtraction, so a shorter replacement does not wrap: a mark at 15
  // moves to 12 when 4 bytes become 1. A mark at pos itself stays.
  for (auto m = behind; m != marks_.end(); ++m) *m = *m + with.size() - len;
}

bool Output::beginCut(bool keeps) {
  if (keeps) return false;
  if (allowlist_) {
    text_ += kCutStart;
    cuts_ = true;
  } else {
    spoil();
  }
  return true;
}

void Output::endCut(bool cut) {
  if (cut && allowlist_) text_ += kCutEnd;
}

// Compacts in place from base_, leaving earlier content alone. Marks are not moved, so positions
// recorded before this call may no longer fit.
void Output::finish() {
  if (!cuts_) return;
  cuts_ = false;
  size_t to = base_;
  for (size_t from = base_; from < text_.size();) {
    if (text_[from] == kCutStart) {
      // Without an end mark, find gives npos and the minimum makes this the end of the text, so
      // the rest is cut.
      from = std::min(text_.find(kCutEnd, from), text_.size() - 1) + 1;
      continue;
    }
    text_[to++] = text_[from++];
  }
  text_.resize(to);
}

}  // namespace description
