/*
 * Supplies the HTML tags for md4c's blocks and spans. Fixed tags come from two lookup tables; tags
 * with attributes are written straight to an Output, after the allowlist has judged the
 * attribute's value. A refused value puts the markup between beginCut and endCut, and the flag
 * saying so travels from the start function through the caller to the matching end function. Link
 * text is written outside the cuts and stays, while an image's alt text falls inside the image's
 * cut.
 */
#include "description/tags.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "description/allowlist.hpp"
#include "description/attribute.hpp"
#include "description/autolink.hpp"
#include "platform/htmlescape.hpp"

namespace description {

namespace {

// Headings, paragraphs and the opening tags of code blocks and table cells
// are written with what they hold.
constexpr std::array<Tags<MD_BLOCKTYPE>, 13> kBlockTable = {{
    {MD_BLOCK_QUOTE, "<blockquote>\n", "</blockquote>\n"},
    {MD_BLOCK_UL, "<ul>\n", "</ul>\n"},
    {MD_BLOCK_OL, "<ol>\n", "</ol>\n"},
    {MD_BLOCK_LI, "<li>", "</li>\n"},
    {MD_BLOCK_HR, "<hr>\n", ""},
    {MD_BLOCK_CODE, "", "</code></pre>\n"},
    {MD_BLOCK_TABLE, "<table>\n", "</table>\n"},
    {MD_BLOCK_THEAD, "<thead>\n", "</thead>\n"},
    {MD_BLOCK_TBODY, "<tbody>\n", "</tbody>\n"},
    {MD_BLOCK_TR, "<tr>\n", "</tr>\n"},
    {MD_BLOCK_TH, "", "</th>\n"},
    {MD_BLOCK_TD, "", "</td>\n"},
}};

// Links and images are written with their attributes.
constexpr std::array<Tags<MD_SPANTYPE>, 6> kSpanTable = {{
    {MD_SPAN_EM, "<em>", "</em>"},
    {MD_SPAN_STRONG, "<strong>", "</strong>"},
    {MD_SPAN_CODE, "<code>", "</code>"},
    {MD_SPAN_DEL, "<del>", "</del>"},
    {MD_SPAN_LATEXMATH, "<span class=\"math inline\">\\(", "\\)</span>"},
    {MD_SPAN_LATEXMATH_DISPLAY, "<span class=\"math display\">\\[", "\\]</span>"},
}};

// Returns a pointer into the table, which is static, or null for a type not listed. kBlockTable
// has room for thirteen entries and lists twelve; the last is zero-filled, and since MD_BLOCK_DOC
// is md4c's zero value, the document block gets empty tags, not null.
template <typename Type, size_t n>
const Tags<Type>* Find(const std::array<Tags<Type>, n>& table, Type type) {
  auto found = std::ranges::find(table, type, &Tags<Type>::type);
  return found == table.end() ? nullptr : &*found;
}

// The rule is looked up once, on first use, and the reference is kept for later links.
const ElementRule& LinkRule() {
  static const ElementRule& rule = elementRule("a");
  return rule;
}

// Begins a cut unless the allowlist keeps the attribute with a's decoded
// value (prefix before it). A value with a reference the sanitizer spells
// otherwise clears the verdict, and the markup is not cut.
bool BeginAttributeCut(Output& out, const ElementRule& element, std::string_view name,
                       const MD_ATTRIBUTE& a, std::string_view prefix = {}) {
  // A value of plain text is its own decoding.
  bool plain = a.size == 0 || a.substr_offsets == nullptr || a.substr_types == nullptr ||
               (a.substr_types[0] == MD_TEXT_NORMAL && a.substr_offsets[1] >= a.size);
  // Without references or a prefix the raw text is already the value to judge, so no decoded
  // string is built.
  if (plain && prefix.empty()) return out.beginCut(element.allows(name, rawText(a)));
  std::optional<std::string> value = decodedValue(a);
  if (!value) {
    out.spoil();
    return false;
  }
  // The allowlist must see the whole value as it will be written: for "cpp" with the prefix
  // "language-" it judges "language-cpp".
  if (!prefix.empty()) value->insert(0, prefix);
  return out.beginCut(element.allows(name, *value));
}

// Writes opening (' name="' and any fixed start of the value), the
// attribute escaped, and the closing quote.
void WriteAttribute(Output& out, std::string_view opening, const MD_ATTRIBUTE& a) {
  out.text() += opening;
  writeAttributeText(out, a);
  out.text() += '"';
}

}  // namespace

const Tags<MD_BLOCKTYPE>* blockTags(MD_BLOCKTYPE type) { return Find(kBlockTable, type); }

const Tags<MD_SPANTYPE>* spanTags(MD_SPANTYPE type) { return Find(kSpanTable, type); }

std::string_view alignment(MD_ALIGN align) {
  switch (align) {
    case MD_ALIGN_LEFT:
      return " align=\"left\"";
    case MD_ALIGN_CENTER:
      return " align=\"center\"";
    case MD_ALIGN_RIGHT:
      return " align=\"right\"";
    default:
      return {};
  }
}

void writeCodeStart(Output& out, const MD_ATTRIBUTE& lang) {
  if (lang.size > 0) {
    static const ElementRule& code = elementRule("code");
    bool cut = BeginAttributeCut(out, code, "class", lang, "language-");
    WriteAttribute(out, " class=\"language-", lang);
    // The cut spans the class attribute alone, so a refused language still leaves a complete
    // "<code>" tag once the ">" below is written.
    out.endCut(cut);
  }
  out.text() += '>';
}

bool writeLinkStart(Output& out, const MD_SPAN_A_DETAIL& link) {
  // Begun before "<a", this cut takes in the whole opening tag, title and target included.
  bool cut = BeginAttributeCut(out, LinkRule(), "href", link.href);
  out.text() += "<a";
  WriteAttribute(out, " href=\"", link.href);
  if (link.title.size > 0) {
    // A title gets its own cut only when the link is not already being cut, so one cut never
    // begins inside another.
    bool cutTitle = !cut && out.beginCut(LinkRule().allows("title", rawText(link.title)));
    WriteAttribute(out, " title=\"", link.title);
    out.endCut(cutTitle);
  }
  if (!isRelative(rawText(link.href))) out.text() += " target=\"_blank\"";
  out.text() += '>';
  out.endCut(cut);
  return cut;
}

void writeLinkEnd(Output& out, bool cut) {
  // An end tag has no attribute to judge, so the refusal is passed on as a plain false. For a link
  // that was kept, no cut is begun.
  cut = cut && out.beginCut(false);
  out.text() += "</a>";
  out.endCut(cut);
}

void writeAddressLink(Output& out, std::string_view address) {
  // The address is judged unescaped, as plain text; escaping happens only as it is written, once
  // for the attribute and once for the visible text.
  bool cut = out.beginCut(LinkRule().allows("href", address));
  out.text() += "<a href=\"";
  platform::AppendEscapedHTML(out.text(), address);
  out.text() += "\" target=\"_blank\">";
  // Ending the cut before the visible text keeps the address readable when its link is refused.
  out.endCut(cut);
  platform::AppendEscapedHTML(out.text(), address);
  writeLinkEnd(out, cut);
}

// Leaves both the alt quote and the cut open. The caller writes the alt text next and must then
// call writeImageEnd with the returned flag.
bool writeImageStart(Output& out, const MD_ATTRIBUTE& src) {
  static const ElementRule& image = elementRule("img");
  bool cut = BeginAttributeCut(out, image, "src", src);
  out.text() += "<img";
  WriteAttribute(out, " src=\"", src);
  out.text() += " alt=\"";
  return cut;
}

void writeImageEnd(Output& out, const MD_ATTRIBUTE* title, bool cut) {
  out.text() += '"';
  if (title != nullptr && title->size > 0) WriteAttribute(out, " title=\"", *title);
  out.text() += '>';
  out.endCut(cut);
}

void writeAltText(Output& out, MD_TEXTTYPE type, std::string_view text) {
  if (type == MD_TEXT_BR || type == MD_TEXT_SOFTBR) {
    // An attribute value cannot hold a "<br>" tag, so both kinds of line break become a blank that
    // keeps the words apart.
    out.text() += ' ';
  } else {
    writePiece(out, type, text);
  }
}

}  // namespace description
