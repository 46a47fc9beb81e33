#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace description {

// A heading level moved by offset, kept within 1..6.
int shiftedLevel(int level, int offset);

// The automatic identifier of a heading text: letters and digits, lowered,
// one "-" for each run of other characters between them; "empty" without any.
std::string headingID(std::string_view text);

// An explicit identifier at the end of a heading's text ("Setup {#install}"):
// the name, and the text before it without the blanks in between.
struct ExplicitID {
  std::string_view name;
  std::string_view rest;
};
std::optional<ExplicitID> explicitID(std::string_view text);

// The identifiers of one description's headings. A repeated automatic one
// gets the first free suffix "-1", "-2", ...; finding it costs, over all
// headings, time linear in the identifiers' length.
class HeadingIDs {
 public:
  // The identifier of a heading without an explicit one.
  std::string automatic(std::string_view text);
  // Records an explicit identifier as it is.
  void take(std::string_view id) {
    size_t slot = 0;
    insert(id, slot);
  }

 private:
  // An identifier taken: where it stands in names_ (size 0: a free slot),
  // part of its hash, and for one that was repeated, the suffix its next
  // search starts at (0 before the first). Small, so that more of the table
  // stays in the cache.
  struct Slot {
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t hash = 0;
    uint32_t next = 0;
  };
  // The slot of id, or of where it would go.
  size_t find(std::string_view id, size_t hash) const;
  // Takes id; false when it was taken already. slot: where it stands.
  bool insert(std::string_view id, size_t& slot);
  void grow();

  std::string names_;        // the identifiers taken, one after another
  std::vector<Slot> slots_;  // open addressing, a power of two, at most half full
  size_t used_ = 0;
};

}  // namespace description
