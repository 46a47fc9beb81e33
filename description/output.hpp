#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace description {

// The fragment as the Markdown writer writes it, with the few ways it may
// still change what is written, and the verdict whether it is sanitized.
//
// The invariant between the writer and the sanitizer: while sanitized()
// holds, the sanitizer leaves the fragment as it stands after finish(). It
// holds when the fragment has no raw HTML but the task-list checkboxes (or,
// for trusted(), raw HTML that reads as written), every text reads through an HTML
// parser as written (no controls, replaced characters or references the
// sanitizer would spell otherwise), no link stands in a link, and the markup
// follows the allowlist (allowlist.hpp). With the allowlist on, the writer
// writes markup the allowlist removes between cut marks, and finish() cuts
// it; so the writer decides everything as for the fragment written in full.
// Without, writing such markup clears the verdict instead.
class Output {
 public:
  // into: where to write, after what it holds, which stays; positions are
  // those in into. allowlist: cut what the allowlist removes; it needs a
  // source that reads as written, whose text cannot hold the cut marks.
  // sanitized: the verdict to begin with. expected: the size to reserve for.
  Output(std::string& into, bool allowlist, bool sanitized, size_t expected);
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // The text written so far after what into held; the writer appends to it.
  // Text already written changes only through replace and truncate.
  std::string& text() { return text_; }
  const std::string& text() const { return text_; }
  size_t size() const { return text_.size(); }
  // Where the fragment begins in text(), and whether nothing is written yet.
  size_t base() const { return base_; }
  bool empty() const { return text_.size() == base_; }

  // A recorded position that replace keeps on the same character.
  using Mark = size_t;
  // Records the current end. Marks stand in the order recorded: drop the
  // marks behind a position before truncating the text there.
  Mark mark();
  size_t at(Mark m) const { return marks_[m]; }
  // Forgets the marks from m on; the next mark() returns m.
  void dropMarks(Mark from);
  Mark nextMark() const { return marks_.size(); }

  // Replaces len bytes at pos (to the end when len reaches past it) and moves
  // the marks behind pos with the text.
  void replace(size_t pos, size_t len, std::string_view with);
  // Cuts the text back to size; marks must not point past it.
  void truncate(size_t size) { text_.resize(size); }

  // Begins markup that the allowlist removes unless keeps, and returns
  // whether it is removed; endCut ends it.
  bool beginCut(bool keeps);
  void endCut(bool cut);

  // Something was written that the sanitizer would change.
  void spoil() { sanitized_ = trusted_ = false; }
  bool sanitized() const { return sanitized_; }
  // Raw HTML was written that reads as written (rawhtml.hpp): the fragment is
  // no longer sanitized by itself, but may still be trusted.
  void rawWritten() { sanitized_ = false; }
  // Whether the invariant holds with the raw HTML written so far: sanitized
  // but for raw HTML that reads as written.
  bool trusted() const { return trusted_; }

  // Removes the markup marked to be cut from the text.
  void finish();

 private:
  std::string& text_;
  size_t base_;
  std::vector<size_t> marks_;
  bool allowlist_;
  bool sanitized_;
  bool trusted_;
  bool cuts_ = false;  // markup was marked to be cut
};

}  // namespace description
