#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace description {

// Blocks that start right after a paragraph line. md4c follows CommonMark,
// where a table, an indented code line or an ordered list that does not
// start at 1 continue a paragraph; our dialect starts them there. The first
// rendering records the paragraphs' lines; where such a block starts in one,
// a second rendering reads a source with a break before it: for a table or
// a list a line of the container's prefix and an empty HTML comment, which
// may interrupt a paragraph in any container and which the writer leaves
// out; indented code becomes fenced code, which gives the same markup.

// A paragraph as md4c read it: the offset where its text begins, and where
// each line after the first begins (npos where that cannot be told).
struct ParagraphSource {
  size_t text;
  std::vector<size_t> lines;
};

enum class BlockStart { table, code, orderedList };

// A break before the line starting at line; its container prefix is the
// source from there to prefixEnd. Code replaces the lines up to end, whose
// text begins four columns after the content column.
struct BlockBreak {
  size_t line;
  size_t prefixEnd;
  BlockStart block;
  size_t end = 0;
  size_t contentColumn = 0;
  size_t quotes = 0;  // the ">" of the prefix
};

// The breaks that the paragraphs need, in source order.
std::vector<BlockBreak> blockBreaks(std::string_view source,
                                    std::span<const ParagraphSource> paragraphs);

// The break line's text, and where one stands in the source with breaks.
inline constexpr std::string_view kBreakMarker = "<!---->";
struct BreakMarker {
  size_t offset;
  BlockStart block;  // what follows it
};

// The source with the breaks; markers receives the break lines in it.
std::string withBreaks(std::string_view source, std::span<const BlockBreak> breaks,
                       std::vector<BreakMarker>& markers);

// Records the paragraphs of the first rendering from the writer's events.
class ParagraphRecorder {
 public:
  explicit ParagraphRecorder(std::string_view source) : src_(source) {}

  // A block begins or ends.
  void boundary() { open_ = false; }
  // Text directly in a paragraph or a tight list item, at offset in the
  // source (npos for made-up text). rawHTML: the text is raw HTML.
  void text(size_t offset, bool rawHTML);
  // A soft line break; insideSpan: a span crosses it.
  void lineBreak(bool insideSpan);

  std::vector<ParagraphSource> take() && { return std::move(paragraphs_); }

 private:
  std::string_view src_;
  std::vector<ParagraphSource> paragraphs_;
  bool open_ = false;
  bool linePending_ = false;  // the next text begins a line
  bool lineFree_ = false;     // and no span crosses into it
};

// Follows the second rendering, which leaves out the break lines, and checks
// that each is followed by the block it was made for.
class BreakFollower {
 public:
  explicit BreakFollower(std::span<const BreakMarker> markers) : markers_(markers) {}

  // At the first text of an HTML block after its indentation, at offset in
  // the source: whether the block is a break line.
  bool isBreak(size_t offset);
  // A break line ended.
  void breakEnded() { expected_ = true; }
  // The writer sees an event: a block begins (the kind it starts, if one of
  // ours, else none) or something else (nullopt and block false).
  void event(bool block, std::optional<BlockStart> kind = std::nullopt);
  // Whether every break was followed by its block.
  bool held() const { return held_ && next_ == markers_.size() && !expected_; }

 private:
  std::span<const BreakMarker> markers_;
  size_t next_ = 0;
  bool expected_ = false;  // the block of break next_ - 1 is due
  bool held_ = true;
};

}  // namespace description
