#include "description/blocks.hpp"

#include <algorithm>

#include "platform/ascii.hpp"

namespace description {

namespace {

constexpr size_t kUnknown = std::string_view::npos;
constexpr size_t kCodeIndent = 4;

size_t LineStart(std::string_view source, size_t offset) {
  size_t newline = offset == 0 ? kUnknown : source.rfind('\n', offset - 1);
  return newline == kUnknown ? 0 : newline + 1;
}

// The offset after the line feed that ends the line at offset, or the end.
size_t LineEnd(std::string_view source, size_t offset) {
  size_t end = source.find('\n', offset);
  return end == kUnknown ? source.size() : end + 1;
}

std::string_view LineFrom(std::string_view source, size_t offset) {
  size_t end = source.find('\n', offset);
  return source.substr(offset, end == kUnknown ? kUnknown : end - offset);
}

// The column of offset in its line, tabs stopping at every fourth column.
size_t Column(std::string_view source, size_t offset) {
  size_t col = 0;
  for (size_t i = LineStart(source, offset); i < offset; ++i) {
    col = source[i] == '\t' ? (col / 4 + 1) * 4 : col + 1;
  }
  return col;
}

// A line of a paragraph, read against the column where the paragraph's text
// began (its container's content, as far as the first line tells).
struct Line {
  bool valid = false;  // its prefix is that of the paragraph's container
  size_t prefixEnd = 0;
  size_t text = 0;    // where its text begins
  size_t indent = 0;  // columns from the content column to its text
};

Line ReadLine(std::string_view source, size_t start, size_t contentColumn, size_t quotes) {
  Line line;
  size_t col = 0;
  size_t i = start;
  size_t marks = 0;
  for (; i < source.size() && col < contentColumn; ++i) {
    char c = source[i];
    if (c == '>') {
      ++marks;
    } else if (c != ' ' && c != '\t') {
      return line;
    }
    col = c == '\t' ? (col / 4 + 1) * 4 : col + 1;
  }
  if (col != contentColumn || marks != quotes) return line;
  line.prefixEnd = i;
  for (; i < source.size() && (source[i] == ' ' || source[i] == '\t'); ++i) {
    col = source[i] == '\t' ? (col / 4 + 1) * 4 : col + 1;
  }
  if (i == source.size() || source[i] == '\n') return line;
  line.valid = true;
  line.text = i;
  line.indent = col - contentColumn;
  return line;
}

bool IsOrderedItem(std::string_view text) {
  size_t digits = 0;
  while (digits < text.size() && platform::IsDigit(text[digits])) ++digits;
  if (digits == 0 || digits > 9 || digits + 1 >= text.size()) return false;
  if (text[digits] != '.' && text[digits] != ')') return false;
  if (text[digits + 1] != ' ' && text[digits + 1] != '\t') return false;
  return text.find_first_not_of(" \t", digits + 2) != kUnknown;
}

// A separator row: cells of dashes with optional colons, between pipes.
bool IsTableUnderline(std::string_view text) {
  bool pipe = false;
  bool dash = false;
  for (char c : text) {
    if (c == '|') {
      pipe = true;
    } else if (c == '-') {
      dash = true;
    } else if (c != ':' && c != ' ' && c != '\t') {
      return false;
    }
  }
  return pipe && dash;
}

}  // namespace

std::vector<BlockBreak> blockBreaks(std::string_view source,
                                    std::span<const ParagraphSource> paragraphs) {
  std::vector<BlockBreak> breaks;
  for (const ParagraphSource& p : paragraphs) {
    if (p.text == kUnknown || p.lines.empty()) continue;
    // The first text may follow span openers ("**Note**").
    size_t begin = p.text;
    size_t first = LineStart(source, begin);
    while (begin > first && std::string_view("*_~`[!$\\").find(source[begin - 1]) != kUnknown) {
      --begin;
    }
    size_t contentColumn = Column(source, begin);
    size_t quotes =
        static_cast<size_t>(std::count(source.begin() + static_cast<std::ptrdiff_t>(first),
                                       source.begin() + static_cast<std::ptrdiff_t>(begin), '>'));
    BlockBreak* code = nullptr;  // the break of the code being read
    for (size_t i = 0; i < p.lines.size(); ++i) {
      if (p.lines[i] == kUnknown) break;
      Line line = ReadLine(source, p.lines[i], contentColumn, quotes);
      if (!line.valid) break;
      if (code != nullptr) {
        // A line indented less ends the code and begins a paragraph.
        if (line.indent >= kCodeIndent) {
          code->end = LineEnd(source, p.lines[i]);
          continue;
        }
        code = nullptr;
        continue;
      }
      if (line.indent >= kCodeIndent) {
        breaks.push_back({p.lines[i], line.prefixEnd, BlockStart::code, LineEnd(source, p.lines[i]),
                          contentColumn, quotes});
        code = &breaks.back();
        continue;
      }
      std::string_view text = LineFrom(source, line.text);
      if (IsOrderedItem(text)) {
        breaks.push_back({p.lines[i], line.prefixEnd, BlockStart::orderedList});
        break;
      }
      if (text.find('|') != kUnknown && i + 1 < p.lines.size() && p.lines[i + 1] != kUnknown) {
        Line next = ReadLine(source, p.lines[i + 1], contentColumn, quotes);
        if (next.valid && next.indent < kCodeIndent &&
            IsTableUnderline(LineFrom(source, next.text))) {
          breaks.push_back({p.lines[i], line.prefixEnd, BlockStart::table});
          break;
        }
      }
    }
  }
  return breaks;
}

void ParagraphRecorder::text(size_t offset, bool rawHTML) {
  if (!open_) {
    paragraphs_.push_back({offset, {}});
    open_ = true;
    linePending_ = false;
    return;
  }
  if (!linePending_) return;
  linePending_ = false;
  // Raw HTML that does not begin with a tag goes on from a tag of the line before.
  bool known =
      lineFree_ && offset != kUnknown && offset < src_.size() && !(rawHTML && src_[offset] != '<');
  paragraphs_.back().lines.push_back(known ? LineStart(src_, offset) : kUnknown);
}

void ParagraphRecorder::lineBreak(bool insideSpan) {
  if (!open_) return;
  linePending_ = true;
  lineFree_ = !insideSpan;
}

bool BreakFollower::isBreak(size_t offset) {
  if (next_ == markers_.size() || markers_[next_].offset != offset) return false;
  ++next_;
  return true;
}

void BreakFollower::event(bool block, std::optional<BlockStart> kind) {
  if (!expected_) return;
  expected_ = false;
  if (!block || kind != markers_[next_ - 1].block) held_ = false;
}

namespace {

// Writes the code lines of a break as fenced code in their container.
void AppendFencedCode(std::string& out, std::string_view source, const BlockBreak& b) {
  std::string_view lines = source.substr(b.line, b.end - b.line);
  size_t run = 0;
  size_t longest = 0;
  for (char c : lines) {
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  std::string fence(std::max<size_t>(3, longest + 1), '`');
  std::string_view prefix = source.substr(b.line, b.prefixEnd - b.line);
  out.append(prefix);
  out.append(fence);
  out += '\n';
  for (size_t start = b.line; start < b.end; start = LineEnd(source, start)) {
    Line line = ReadLine(source, start, b.contentColumn, b.quotes);
    out.append(source.substr(start, line.prefixEnd - start));
    // Four columns of the indentation go; a tab that reaches past them
    // leaves its other columns as blanks.
    size_t col = 0;
    size_t i = line.prefixEnd;
    for (; col < kCodeIndent; ++i) {
      col = source[i] == '\t' ? (col / 4 + 1) * 4 : col + 1;
    }
    out.append(col - kCodeIndent, ' ');
    std::string_view text = LineFrom(source, i);
    out.append(text);
    out += '\n';
  }
  out.append(prefix);
  out.append(fence);
  out += '\n';
}

}  // namespace

std::string withBreaks(std::string_view source, std::span<const BlockBreak> breaks,
                       std::vector<BreakMarker>& markers) {
  std::string out;
  out.reserve(source.size() + breaks.size() * 16);
  size_t copied = 0;
  for (const BlockBreak& b : breaks) {
    out.append(source.substr(copied, b.line - copied));
    if (b.block == BlockStart::code) {
      AppendFencedCode(out, source, b);
      copied = b.end;
      continue;
    }
    out.append(source.substr(b.line, b.prefixEnd - b.line));
    markers.push_back({out.size(), b.block});
    out.append(kBreakMarker);
    out += '\n';
    copied = b.line;
  }
  out.append(source.substr(copied));
  return out;
}

}  // namespace description
