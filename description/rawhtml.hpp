#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace description {

// The raw HTML of a description as the writer meets it, piece by piece, and
// whether it reads through an HTML parser as written, so that the sanitizer
// would leave it as it is. It vouches for plain tags of elements the
// allowlist keeps, without attributes, in lower case, nested as written with
// each other and with the writer's own elements, and for text that needs no
// escaping; the first piece it cannot vouch for ends its verdict for good.
class RawTags {
 public:
  // Where a piece stands among the writer's elements: the blocks open with
  // their tags, the spans open, and whether block-level tags may open there
  // (no paragraph, heading or span around it).
  struct Place {
    size_t blocks = 0;
    size_t spans = 0;
    bool flow = false;
  };

  // Follows a piece written at place; false once anything read otherwise.
  bool add(std::string_view piece, Place place);

  // Whether the writer's blocks-th block, or its spans-th span, may close:
  // no tag opened in it is still open.
  bool blockMayClose(size_t blocks) const;
  bool spanMayClose(size_t spans) const;
  // Whether a line may break in the blocks-th block: no tag opened in it is
  // open, which a definition list might split.
  bool mayBreak(size_t blocks) const;
  bool empty() const { return open_.empty(); }

 private:
  struct Open {
    unsigned char element;
    bool block;
    Place place;
  };
  std::vector<Open> open_;
  size_t phrasing_ = 0;  // open tags that are no block
};

}  // namespace description
