/*
 * Fits texts to the space on the printed slip: it shortens or wraps them, picks a type size, and
 * arranges addresses and amounts for display. Callers give widths in millimetres and type sizes in
 * points; widths are converted to points before they are compared with TextWidth. Cuts fall
 * between UTF-8 characters, never inside one.
 */
#include "qrbill/slip.hpp"

#include <algorithm>

#include "platform/utf8.hpp"
#include "qrbill/typeface.hpp"

namespace qrbill {

namespace {

// An inch is 72 points or 25.4 mm, so a millimetre is about 2.83 points.
constexpr double kPointsPerMillimetre = 72 / 25.4;
constexpr std::string_view kEllipsis = "…";

// The length in bytes of the character at the start of text.
size_t CharacterSize(std::string_view text) {
  // At least 1, so that loops advance past a byte that is not valid UTF-8.
  return std::max<size_t>(platform::DecodeRune(text).size, 1);
}

bool Fits(std::string_view text, double size, double width) {
  return TextWidth(text, size) <= width * kPointsPerMillimetre;
}

std::string_view TrimBlanks(std::string_view text) {
  while (text.starts_with(' ')) text.remove_prefix(1);
  while (text.ends_with(' ')) text.remove_suffix(1);
  return text;
}

// The longest start of text, cut between characters, that fits points.
size_t FittingPrefix(std::string_view text, double size, double points) {
  size_t end = 0;
  double used = 0;
  while (end < text.size()) {
    const size_t next = end + CharacterSize(text.substr(end));
    const double width = TextWidth(text.substr(end, next - end), size);
    // A character that exactly fills the width still fits. If even the first is too wide, the
    // result is 0, which Wrap must guard against.
    if (used + width > points) break;
    used += width;
    end = next;
  }
  return end;
}

}  // namespace

std::string Shorten(std::string_view text, double size, double width) {
  if (Fits(text, size, width)) return std::string(text);
  // The ellipsis is paid for first. If it alone is wider than the space, room is negative, the
  // prefix becomes empty and the ellipsis stands by itself.
  const double room = width * kPointsPerMillimetre - TextWidth(kEllipsis, size);
  // Trimmed after the cut, so that a cut behind a word gives "Muster…" and not "Muster …".
  std::string out(TrimBlanks(text.substr(0, FittingPrefix(text, size, std::max(room, 0.0)))));
  out += kEllipsis;
  return out;
}

std::vector<std::string> Wrap(std::string_view text, double size, double width) {
  const double points = width * kPointsPerMillimetre;
  std::vector<std::string> lines;
  std::string line;
  text = TrimBlanks(text);
  while (!text.empty()) {
    const size_t blank = text.find(' ');
    std::string_view word = text.substr(0, blank);
    // Trimming here makes the next word start at once, so runs of blanks shrink to one.
    text = blank == std::string_view::npos ? std::string_view() : TrimBlanks(text.substr(blank));
    const std::string joined = line.empty() ? std::string(word) : line + " " + std::string(word);
    if (TextWidth(joined, size) <= points) {
      line = joined;
      continue;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    // The string was moved from, so it is reset to a known state before reuse.
    line.clear();
    // A word longer than a line fills lines of its own, character by character.
    while (!Fits(word, size, width)) {
      // Takes at least one character even if the column is narrower than that; a cut of 0 would
      // loop forever.
      const size_t cut = std::max(FittingPrefix(word, size, points), CharacterSize(word));
      lines.emplace_back(word.substr(0, cut));
      word.remove_prefix(cut);
    }
    // The rest of a long word opens the next line, and further words may join it.
    line = word;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

double ValueSize(std::span<const std::string> lines, double width) {
  for (double size = kLargestValueSize; size > kSmallestValueSize; size -= kValueSizeStep) {
    if (std::all_of(lines.begin(), lines.end(),
                    [&](const std::string& line) { return Fits(line, size, width); })) {
      return size;
    }
  }
  // Returned without a test: at this size lines may still be too wide. With no lines at all, the
  // largest size is chosen above.
  return kSmallestValueSize;
}

std::vector<std::string> AddressLines(const Party& party) {
  const auto join = [](std::string_view a, std::string_view b) {
    // Trimming lets one part be missing: without a street, the line is just the number.
    return std::string(TrimBlanks(std::string(a) + " " + std::string(b)));
  };
  std::vector<std::string> lines;
  for (std::string line :
       {std::string(TrimBlanks(party.Name)), join(party.Address.Street, party.Address.Number),
        join(party.Address.ZIPCode, party.Address.Place)}) {
    // Empty lines are dropped, so the address closes up instead of leaving a gap.
    if (!line.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

std::string GroupAmount(std::string_view amount) {
  // Without a point, the whole text counts as the integer part.
  const size_t point = std::min(amount.find('.'), amount.size());
  std::string out;
  for (size_t i = 0; i < point; ++i) {
    // Counts digits left before the point: in "1234567.50" blanks fall where 6 and 3 remain,
    // giving "1 234 567.50". The test for i > 0 keeps "100.00" from starting with a blank.
    if (i > 0 && (point - i) % 3 == 0) out += ' ';
    out += amount[i];
  }
  out += amount.substr(point);
  return out;
}

}  // namespace qrbill
