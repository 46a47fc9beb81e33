#include "description/rawhtml.hpp"

#include <algorithm>
#include <array>

namespace description {

namespace {

// Deeper raw nesting is left to the sanitizer.
constexpr size_t kMaxOpen = 64;

struct Element {
  std::string_view name;
  bool block;  // closes an open paragraph when it begins
};

// Elements the allowlist keeps without attributes, whose tags the HTML
// parser takes as they stand wherever their kind may open. "br" is the one
// void element among them.
constexpr auto kElements = std::to_array<Element>({
    {"b", false},         {"blockquote", true}, {"br", false},     {"code", false},
    {"del", false},       {"details", true},    {"div", true},     {"em", false},
    {"figcaption", true}, {"figure", true},     {"i", false},      {"ins", false},
    {"kbd", false},       {"mark", false},      {"s", false},      {"samp", false},
    {"small", false},     {"span", false},      {"strong", false}, {"sub", false},
    {"summary", true},    {"sup", false},       {"u", false},      {"var", false},
});
constexpr unsigned char kBreak = 2;

static_assert(std::ranges::is_sorted(kElements, {}, &Element::name));
static_assert(kElements[kBreak].name == "br");

// Text the sanitizer writes back byte for byte: no markup, no reference, none
// of the characters it escapes, no control but tab and line feed. Bytes
// beyond ASCII read as written when the whole source does, which the writer
// checks before it trusts anything.
constexpr auto kPlain = [] {
  std::array<bool, 256> table{};
  for (size_t c = 0x20; c < 256; ++c) table[c] = true;
  for (unsigned char c : std::string_view("&<>\"'+\x7F")) table[c] = false;
  table['\t'] = table['\n'] = true;
  return table;
}();

bool IsNameChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

bool RawTags::add(std::string_view piece, Place place) {
  for (size_t i = 0; i < piece.size();) {
    if (kPlain[static_cast<unsigned char>(piece[i])]) {
      ++i;
      continue;
    }
    if (piece[i] != '<') return false;
    const bool end = i + 1 < piece.size() && piece[i + 1] == '/';
    const size_t from = i + 1 + (end ? 1 : 0);
    size_t to = from;
    while (to < piece.size() && IsNameChar(piece[to])) ++to;
    if (to == from || to == piece.size() || piece[to] != '>') return false;
    const std::string_view name = piece.substr(from, to - from);
    const auto found = std::ranges::lower_bound(kElements, name, {}, &Element::name);
    if (found == kElements.end() || found->name != name) return false;
    const auto element = static_cast<unsigned char>(found - kElements.begin());
    i = to + 1;
    if (element == kBreak) {
      if (end) return false;
      continue;
    }
    if (end) {
      if (open_.empty()) return false;
      const Open& top = open_.back();
      if (top.element != element || top.place.blocks != place.blocks ||
          top.place.spans != place.spans) {
        return false;
      }
      if (!top.block) --phrasing_;
      open_.pop_back();
      continue;
    }
    if (found->block && (!place.flow || phrasing_ > 0)) return false;
    if (open_.size() >= kMaxOpen) return false;
    open_.push_back({element, found->block, place});
    if (!found->block) ++phrasing_;
  }
  return true;
}

bool RawTags::blockMayClose(size_t blocks) const {
  return open_.empty() || open_.back().place.blocks < blocks;
}

bool RawTags::spanMayClose(size_t spans) const {
  return open_.empty() || open_.back().place.spans < spans;
}

bool RawTags::mayBreak(size_t blocks) const {
  return open_.empty() || open_.back().place.blocks != blocks;
}

}  // namespace description
