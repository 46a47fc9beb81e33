#pragma once

#include <md4c.h>

#include <string_view>

#include "description/output.hpp"

namespace description {

// The tags the Markdown writer writes. Those with attributes follow the
// allowlist: markup it removes is written between cut marks (see Output).

// The opening and closing tags of a block or span type.
template <typename Type>
struct Tags {
  Type type;
  std::string_view open;
  std::string_view close;
};

// The tags of a block type; null for headings, paragraphs and raw HTML.
// Code blocks and table cells open with attributes (below), so their
// opening tag here is empty.
const Tags<MD_BLOCKTYPE>* blockTags(MD_BLOCKTYPE type);
// The tags of a span type; null for links and images.
const Tags<MD_SPANTYPE>* spanTags(MD_SPANTYPE type);

// The attribute of a table cell's alignment, with its leading blank; empty
// for none.
std::string_view alignment(MD_ALIGN align);

// After "<pre><code": the class of the language, if any, and ">".
void writeCodeStart(Output& out, const MD_ATTRIBUTE& lang);

// A link's opening tag, with target="_blank" unless it is relative; returns
// whether it is cut. writeLinkEnd closes a link that was cut or not.
bool writeLinkStart(Output& out, const MD_SPAN_A_DETAIL& link);
void writeLinkEnd(Output& out, bool cut);
// A bare address in running text as a link to itself.
void writeAddressLink(Output& out, std::string_view address);

// An image up to its alt text; returns whether it is cut. writeImageEnd
// closes the alt text, adds a title where there is one (null: none), and
// ends the cut.
bool writeImageStart(Output& out, const MD_ATTRIBUTE& src);
void writeImageEnd(Output& out, const MD_ATTRIBUTE* title, bool cut);
// Text of the alt text: references as they stand, line breaks as blanks.
void writeAltText(Output& out, MD_TEXTTYPE type, std::string_view text);

}  // namespace description
