/*
 * Makes heading identifiers and keeps them apart within one description. headingID reduces a text
 * to its identifier and explicitID splits off one written by hand; HeadingIDs records both kinds
 * in a hash table whose slots point into one string of names. An automatic identifier already
 * taken is tried again with rising suffixes, while an explicit one is recorded without being
 * changed.
 */
#include "description/headings.hpp"

#include <utf8proc.h>

#include <algorithm>

#include "platform/ascii.hpp"
#include "platform/utf8.hpp"

namespace description {

int shiftedLevel(int level, int offset) {
  // The sum is made in long, so that a huge offset does not overflow where long is wider than int.
  return static_cast<int>(std::clamp(static_cast<long>(level) + offset, 1L, 6L));
}

std::string headingID(std::string_view text) {
  std::string id;
  id.reserve(text.size());
  bool separated = false;
  while (!text.empty()) {
    // ASCII is kept when it is a letter or a digit, as its category says.
    if (const char c = text.front(); static_cast<unsigned char>(c) < 0x80) {
      text.remove_prefix(1);
      if (!platform::IsAlnum(c)) {
        separated = true;
        continue;
      }
      // The "-" is written only once another kept character follows, so none leads or trails:
      // "notes!" gives "notes" and "a 1" gives "a-1".
      if (separated && !id.empty()) id += '-';
      separated = false;
      id += platform::ToLower(c);
      continue;
    }
    const platform::Rune r = platform::DecodeRune(text);
    // An undecodable byte is skipped by itself and separates like punctuation; stepping by its
    // size of 0 would never end the loop.
    text.remove_prefix(r.size == 0 ? 1 : r.size);
    const auto cp = static_cast<utf8proc_int32_t>(r.value);
    utf8proc_category_t category = r.size == 0 ? UTF8PROC_CATEGORY_CN : utf8proc_category(cp);
    bool keep = (category >= UTF8PROC_CATEGORY_LU && category <= UTF8PROC_CATEGORY_LO) ||
                category == UTF8PROC_CATEGORY_ND;
    if (!keep) {
      separated = true;
      continue;
    }
    if (separated && !id.empty()) id += '-';
    separated = false;
    platform::AppendRune(id, static_cast<char32_t>(utf8proc_tolower(cp)));
  }
  // The fallback also keeps automatic() from passing insert() an empty identifier, which it
  // accepts without recording.
  return id.empty() ? "empty" : id;
}

std::optional<ExplicitID> explicitID(std::string_view text) {
  while (!text.empty() && platform::IsASCIISpace(text.back())) text.remove_suffix(1);
  size_t open = text.rfind("{#");
  if (!text.ends_with('}') || open == std::string_view::npos) return std::nullopt;
  // The 3 are "{#" and "}": "{#only}" has 7 bytes with open at 0, which leaves 4 for the name.
  std::string_view name = text.substr(open + 2, text.size() - open - 3);
  if (name.empty() || name.find_first_of(" \t{}") != std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(0, open);
  while (!rest.empty() && platform::IsASCIISpace(rest.back())) rest.remove_suffix(1);
  return ExplicitID{name, rest};
}

namespace {

// FNV-1a: identifiers are short.
size_t Hash(std::string_view id) {
  uint64_t h = 0xCBF29CE484222325;
  for (unsigned char c : id) h = (h ^ c) * 0x100000001B3;
  // The high half is folded in because the table index and the hash kept in a slot use the low
  // bits.
  return static_cast<size_t>(h ^ (h >> 32));
}

}  // namespace

// Needs a table that has slots and a free one among them, or the probing would not end; insert()
// sees to both by growing first.
size_t HeadingIDs::find(std::string_view id, size_t hash) const {
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.size == 0) return i;
    if (slot.hash == static_cast<uint32_t>(hash) &&
        std::string_view(names_).substr(slot.offset, slot.size) == id) {
      return i;
    }
  }
}

void HeadingIDs::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(std::max<size_t>(16, old.size() * 2), Slot{});
  const size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.size == 0) continue;
    // Probing starts from the stored hash, so the names need not be hashed again.
    size_t i = slot.hash & mask;
    while (slots_[i].size != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

bool HeadingIDs::insert(std::string_view id, size_t& at) {
  if (id.empty()) return true;  // no heading has it; a free slot is one without a size
  // Grows before the search, as growing moves the slots and would make the index found stale. The
  // first identifier makes 16 slots, the ninth 32.
  if (2 * (used_ + 1) > slots_.size()) grow();
  const size_t hash = Hash(id);
  at = find(id, hash);
  Slot& slot = slots_[at];
  if (slot.size != 0) return false;
  slot = {static_cast<uint32_t>(names_.size()), static_cast<uint32_t>(id.size()),
          static_cast<uint32_t>(hash), 0};
  names_ += id;
  ++used_;
  return true;
}

std::string HeadingIDs::automatic(std::string_view text) {
  std::string id = headingID(text);
  size_t at = 0;
  if (insert(id, at)) return id;
  // Ids only ever join the set, so a suffix found taken stays taken and the
  // next search for the same identifier goes on from the last one found.
  size_t n = std::max<uint32_t>(slots_[at].next, 1);
  const size_t size = slots_.size();
  std::string candidate;
  size_t taken = 0;
  do {
    candidate = id;
    candidate += '-';
    candidate += std::to_string(n++);
  } while (!insert(candidate, taken));
  // A candidate's insertion may have moved the slot of id, so it is looked up again before the
  // next suffix is stored.
  if (slots_.size() != size) at = find(id, Hash(id));  // the table grew
  // n is already past the suffix just used: after "a-1" it is 2, and the next "a" starts at "a-2".
  slots_[at].next = static_cast<uint32_t>(n);
  return candidate;
}

}  // namespace description
