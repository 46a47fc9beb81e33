#include "pkg/invoice/report/mdrender.hpp"

#include <md4c.h>
#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <climits>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "pkg/invoice/report/allowlist.hpp"
#include "pkg/invoice/report/autolink.hpp"
#include "pkg/invoice/report/blocks.hpp"
#include "pkg/invoice/report/chars.hpp"
#include "pkg/invoice/report/deflist.hpp"
#include "pkg/invoice/report/headings.hpp"
#include "pkg/invoice/report/output.hpp"
#include "pkg/invoice/report/source.hpp"
#include "pkg/invoice/report/typography.hpp"
#include "platform/htmlescape.hpp"
#include "platform/utf8.hpp"

namespace invoice::report {

namespace {

constexpr size_t unknown = std::string_view::npos;
constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";
// Quotes, lists and list items nested deeper are written without their tags,
// their content at that depth: far below the depth browsers keep.
constexpr size_t maxContainers = 200;

// The opening and closing tags of a block or span type.
template <typename Type>
struct Tags {
  Type type;
  std::string_view open;
  std::string_view close;
};

// The tags of a type in a table; null when it has none there.
template <typename Type, size_t n>
const Tags<Type>* tagsOf(const std::array<Tags<Type>, n>& table, Type type) {
  auto found = std::ranges::find(table, type, &Tags<Type>::type);
  return found == table.end() ? nullptr : &*found;
}

// Headings, paragraphs and the opening tags of code blocks and table cells
// are written with what they hold.
constexpr std::array<Tags<MD_BLOCKTYPE>, 13> blockTags = {{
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
constexpr std::array<Tags<MD_SPANTYPE>, 6> spanTags = {{
    {MD_SPAN_EM, "<em>", "</em>"},
    {MD_SPAN_STRONG, "<strong>", "</strong>"},
    {MD_SPAN_CODE, "<code>", "</code>"},
    {MD_SPAN_DEL, "<del>", "</del>"},
    {MD_SPAN_LATEXMATH, "<span class=\"math inline\">\\(", "\\)</span>"},
    {MD_SPAN_LATEXMATH_DISPLAY, "<span class=\"math display\">\\[", "\\]</span>"},
}};

bool isContainer(MD_BLOCKTYPE type) {
  return type == MD_BLOCK_QUOTE || type == MD_BLOCK_UL || type == MD_BLOCK_OL ||
         type == MD_BLOCK_LI;
}

// The kind of block after a break that a block type is.
std::optional<BlockStart> startedBlock(MD_BLOCKTYPE type) {
  switch (type) {
    case MD_BLOCK_TABLE:
      return BlockStart::table;
    case MD_BLOCK_CODE:
      return BlockStart::code;
    case MD_BLOCK_OL:
      return BlockStart::orderedList;
    default:
      return std::nullopt;
  }
}

// Whether emphasis may close before the text rest: at its end, before white
// space or punctuation; not before a letter, digit or combining mark.
bool closesBefore(std::string_view rest) {
  if (rest.empty()) return true;
  if (static_cast<unsigned char>(rest[0]) < 0x80) return !isAlnum(rest[0]);
  const platform::Rune r = platform::DecodeRune(rest);
  if (r.size == 0) return true;
  // Letters, combining marks and numbers make a word.
  utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(r.value));
  return category < UTF8PROC_CATEGORY_LU || category > UTF8PROC_CATEGORY_NO;
}

std::string_view view(const MD_ATTRIBUTE& a) {
  return a.size == 0 ? std::string_view{} : std::string_view(a.text, a.size);
}

// Whether a character reference written as it stands comes out of the
// sanitizer so: it knows the reference and the parser reads its character.
bool keptAsWritten(std::string_view reference) {
  std::string text;
  return characterReference(reference, text) == reference.size() && readsAsWritten(text);
}

// Writes HTML for md4c's callbacks into the output, with the help of the
// parts it holds.
class Renderer {
 public:
  // recorder: where to record the paragraphs; follower: the breaks to leave
  // out and check.
  Renderer(std::string_view source, Writing writing, ParagraphRecorder* recorder,
           BreakFollower* follower)
      : src_(source),
        cursor_(source),
        out_(writing.allowlist, readsAsWritten(source), source.size() + source.size() / 4 + 64),
        headingOffset_(writing.headingOffset),
        recorder_(recorder),
        follower_(follower) {}

  Fragment run() && {
    MD_PARSER parser{};
    parser.flags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_LATEXMATHSPANS;
    parser.enter_block = [](MD_BLOCKTYPE type, void* detail, void* self) {
      static_cast<Renderer*>(self)->enterBlock(type, detail);
      return 0;
    };
    parser.leave_block = [](MD_BLOCKTYPE type, void*, void* self) {
      static_cast<Renderer*>(self)->leaveBlock(type);
      return 0;
    };
    parser.enter_span = [](MD_SPANTYPE type, void* detail, void* self) {
      static_cast<Renderer*>(self)->enterSpan(type, detail);
      return 0;
    };
    parser.leave_span = [](MD_SPANTYPE type, void* detail, void* self) {
      static_cast<Renderer*>(self)->leaveSpan(type, detail);
      return 0;
    };
    parser.text = [](MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* self) {
      static_cast<Renderer*>(self)->text(type, std::string_view(text, size));
      return 0;
    };
    auto size = static_cast<MD_SIZE>(std::min<size_t>(src_.size(), UINT_MAX));
    md_parse(src_.data(), size, &parser, this);
    bool sanitized = out_.sanitized();
    return {std::move(out_).finish(), sanitized};
  }

 private:
  struct OpenSpan {
    MD_SPANTYPE type;
    size_t outPos;            // where its opening tag starts in the output
    size_t headingPos;        // the length of the heading's text when it opened
    bool cut = false;         // a link that the allowlist leaves as text
    bool fresh = true;        // nothing came in it yet
    size_t opener = unknown;  // of strikethrough: its tildes, where known
  };
  struct Heading {
    bool open = false;
    size_t start = 0;  // of its opening tag
    char level = '1';
    std::string text;  // for its automatic identifier
    // The last running text written in it, for an explicit identifier.
    struct {
      bool valid = false;
      Output::Mark start = 0;
      Output::Mark end = 0;
      std::string_view text;
      Typography typography;
    } chunk;
  };
  struct Line {
    Output::Mark start;
    bool definition = false;
  };
  struct Paragraph {
    bool open = false;
    size_t start = 0;  // of "<p>"
    std::vector<Line> lines;
    bool lineStartPending = false;
    bool linesBroken = false;  // a span or hard break crosses a line end
    size_t spans = 0;          // open when it began
    size_t dlEnd = unknown;    // end of the last definition list in the output
  };

  std::string& html() { return out_.text(); }

  void openBlock(std::string_view tag) {
    if (!html().empty() && html().back() != '\n') html() += '\n';
    html() += tag;
  }

  void enterBlock(MD_BLOCKTYPE type, void* detail) {
    if (follower_) follower_->event(true, startedBlock(type));
    if (recorder_) recorder_->boundary();
    // Spans do not go on into another block.
    cursor_.lose();
    bool flat = isContainer(type) && containers_ >= maxContainers;
    blocks_.push_back({type, spans_.size(), flat});
    if (flat) {
      openBlock("");
      if (type == MD_BLOCK_LI) typography_.reset();
      return;
    }
    if (isContainer(type)) ++containers_;
    switch (type) {
      case MD_BLOCK_DOC:
        break;
      case MD_BLOCK_HTML:
        // Written at its first text, unless it is a break line.
        htmlPending_ = true;
        break;
      case MD_BLOCK_H:
        enterHeading(static_cast<MD_BLOCK_H_DETAIL*>(detail)->level);
        break;
      case MD_BLOCK_CODE: {
        openBlock("<pre><code");
        const MD_ATTRIBUTE& lang = static_cast<MD_BLOCK_CODE_DETAIL*>(detail)->lang;
        if (lang.size > 0) {
          auto value = decoded(lang);
          bool cut =
              out_.beginCut(!value || elementRule("code").allows("class", "language-" + *value));
          writeAttribute(" class=\"language-", lang);
          out_.endCut(cut);
        }
        html() += '>';
        break;
      }
      case MD_BLOCK_P:
        enterParagraph();
        break;
      case MD_BLOCK_TH:
      case MD_BLOCK_TD:
        openBlock(type == MD_BLOCK_TH ? "<th" : "<td");
        switch (static_cast<MD_BLOCK_TD_DETAIL*>(detail)->align) {
          case MD_ALIGN_LEFT:
            html() += " align=\"left\"";
            break;
          case MD_ALIGN_CENTER:
            html() += " align=\"center\"";
            break;
          case MD_ALIGN_RIGHT:
            html() += " align=\"right\"";
            break;
          default:
            break;
        }
        html() += '>';
        typography_.reset();
        break;
      default:
        if (const auto* tags = tagsOf(blockTags, type)) openBlock(tags->open);
        if (type == MD_BLOCK_LI) typography_.reset();
        break;
    }
  }

  void leaveBlock(MD_BLOCKTYPE type) {
    if (recorder_) recorder_->boundary();
    if (skipping_) {
      skipping_ = false;
      follower_->breakEnded();
      blocks_.pop_back();
      return;
    }
    if (follower_) follower_->event(false);
    htmlPending_ = false;
    if (blocks_.empty()) return;
    closeSpans(blocks_.back().spans);
    bool flat = blocks_.back().flat;
    blocks_.pop_back();
    if (flat) return;
    if (isContainer(type)) --containers_;
    switch (type) {
      case MD_BLOCK_H:
        leaveHeading();
        break;
      case MD_BLOCK_P:
        leaveParagraph();
        break;
      default:
        if (const auto* tags = tagsOf(blockTags, type)) html() += tags->close;
        break;
    }
  }

  void enterHeading(unsigned level) {
    openBlock("<h");
    heading_.start = out_.size() - 2;
    heading_.level = static_cast<char>(
        '0' + shiftedLevel(static_cast<int>(std::clamp(level, 1u, 6u)), headingOffset_));
    html() += heading_.level;
    html() += '>';
    heading_.open = true;
    heading_.text.clear();
    heading_.chunk = {};
    out_.dropMarks(0);
    typography_.reset();
  }

  void leaveHeading() {
    heading_.open = false;
    std::string id = takeExplicitID();
    if (id.empty()) {
      id = ids_.automatic(heading_.text);
    } else {
      ids_.take(id);
    }
    out_.dropMarks(0);
    std::string attribute = " id=\"";
    platform::AppendEscapedHTML(attribute, id);
    attribute += '"';
    out_.replace(heading_.start + 3, 0, attribute);
    html() += "</h";
    html() += heading_.level;
    html() += ">\n";
  }

  // "{#name}" at the end of the heading's last text: removes it from the
  // heading and returns the name; empty when there is none.
  std::string takeExplicitID() {
    const auto& chunk = heading_.chunk;
    if (!chunk.valid || out_.at(chunk.end) != out_.size()) return {};
    auto found = explicitID(chunk.text);
    if (!found) return {};
    std::string id(found->name);
    out_.truncate(out_.at(chunk.start));
    out_.dropMarks(0);
    typography_ = chunk.typography;
    writeRunningText(found->rest, ' ');
    return id;
  }

  void enterParagraph() {
    openBlock("");
    paragraph_.start = out_.size();
    html() += "<p>";
    paragraph_.open = true;
    paragraph_.lines.clear();
    out_.dropMarks(0);
    paragraph_.lines.push_back({out_.mark()});
    paragraph_.lineStartPending = true;
    paragraph_.linesBroken = false;
    paragraph_.spans = spans_.size();
    typography_.reset();
  }

  void leaveParagraph() {
    paragraph_.open = false;
    std::vector<ParagraphLine> lines;
    lines.reserve(paragraph_.lines.size());
    size_t first = out_.at(paragraph_.lines[0].start);
    for (const Line& line : paragraph_.lines) {
      lines.push_back({out_.at(line.start) - first, line.definition});
    }
    out_.dropMarks(0);
    if (!isDefinitionList(lines, paragraph_.linesBroken)) {
      html() += "</p>\n";
      return;
    }
    // Joins a list that ends right before.
    constexpr std::string_view listEnd = "</dl>\n";
    size_t start = paragraph_.start;
    bool join = paragraph_.dlEnd == start && start >= listEnd.size() &&
                std::string_view(html()).substr(start - listEnd.size(), listEnd.size()) == listEnd;
    std::string list = definitionList(std::string_view(html()).substr(first), lines, join);
    out_.replace(join ? start - listEnd.size() : start, unknown, list);
    paragraph_.dlEnd = out_.size();
  }

  void enterSpan(MD_SPANTYPE type, void* detail) {
    if (follower_) follower_->event(false);
    if (paragraph_.open) paragraph_.lineStartPending = false;
    if (!spans_.empty()) spans_.back().fresh = false;
    spans_.push_back({type, out_.size(), heading_.text.size()});
    if (type == MD_SPAN_DEL) {
      size_t tildes = cursor_.runAt('~');
      if (tildes != unknown && tildes > 0) spans_.back().opener = tildes;
    }
    if (imageDepth_ > 0) {
      if (type == MD_SPAN_IMG) ++imageDepth_;
      return;
    }
    switch (type) {
      case MD_SPAN_A: {
        auto* a = static_cast<MD_SPAN_A_DETAIL*>(detail);
        noteLinkInLink(spans_.size() - 1);
        linkHref_.assign(view(a->href));
        inLink_ = true;
        auto href = decoded(a->href);
        const ElementRule& link = elementRule("a");
        bool cut = out_.beginCut(!href || link.allows("href", *href));
        spans_.back().cut = cut;
        html() += "<a";
        writeAttribute(" href=\"", a->href);
        if (a->title.size > 0) {
          bool cutTitle = !cut && out_.beginCut(link.allows("title", view(a->title)));
          writeAttribute(" title=\"", a->title);
          out_.endCut(cutTitle);
        }
        if (!isRelative(view(a->href))) html() += " target=\"_blank\"";
        html() += '>';
        out_.endCut(cut);
        break;
      }
      case MD_SPAN_IMG: {
        const MD_ATTRIBUTE& src = static_cast<MD_SPAN_IMG_DETAIL*>(detail)->src;
        auto value = decoded(src);
        imageCut_ = out_.beginCut(!value || elementRule("img").allows("src", *value));
        html() += "<img";
        writeAttribute(" src=\"", src);
        html() += " alt=\"";
        imageDepth_ = 1;
        break;
      }
      default:
        if (const auto* tag = tagsOf(spanTags, type)) html() += tag->open;
        break;
    }
  }

  void leaveSpan(MD_SPANTYPE type, void* detail) {
    if (follower_) follower_->event(false);
    // A span md4c closes without having opened it is left out.
    if (spans_.empty() || spans_.back().type != type) return;
    OpenSpan span = spans_.back();
    spans_.pop_back();
    if (imageDepth_ > 0) {
      if (type == MD_SPAN_IMG && --imageDepth_ == 0) {
        html() += '"';
        const MD_ATTRIBUTE& title = static_cast<MD_SPAN_IMG_DETAIL*>(detail)->title;
        if (title.size > 0) writeAttribute(" title=\"", title);
        html() += '>';
        out_.endCut(imageCut_);
        cursor_.lose();
      }
      return;
    }
    switch (type) {
      case MD_SPAN_EM:
        leaveEmphasis(span, 1);
        return;
      case MD_SPAN_STRONG:
        leaveEmphasis(span, 2);
        return;
      case MD_SPAN_A:
        writeLinkEnd(span.cut);
        inLink_ = false;
        cursor_.lose();
        return;
      case MD_SPAN_DEL:
        if (singleTilde(span)) {
          writeAsText(span, std::string(1, '~'));
          cursor_.skipCloser('~', 1);
          return;
        }
        break;
      case MD_SPAN_LATEXMATH_DISPLAY:
        if (html().ends_with('\n')) out_.truncate(out_.size() - 1);
        break;
      default:
        break;
    }
    if (const auto* tag = tagsOf(spanTags, type)) html() += tag->close;
    switch (type) {
      case MD_SPAN_CODE:
        cursor_.skipCloser('`', unknown, true);
        break;
      case MD_SPAN_DEL:
        cursor_.skipCloser('~', 2);
        break;
      case MD_SPAN_LATEXMATH:
        cursor_.skipCloser('$', 1);
        break;
      case MD_SPAN_LATEXMATH_DISPLAY:
        cursor_.skipCloser('$', 2);
        break;
      default:
        break;
    }
  }

  // Closes the spans md4c left open in a block, so that the fragment stays
  // well-formed whatever md4c reports.
  void closeSpans(size_t depth) {
    while (spans_.size() > depth) {
      OpenSpan span = spans_.back();
      spans_.pop_back();
      if (imageDepth_ > 0) {
        if (span.type == MD_SPAN_IMG && --imageDepth_ == 0) {
          html() += "\">";
          out_.endCut(imageCut_);
        }
        continue;
      }
      if (span.type == MD_SPAN_A) {
        writeLinkEnd(span.cut);
        inLink_ = false;
      } else if (const auto* tag = tagsOf(spanTags, span.type)) {
        html() += tag->close;
      }
    }
    cursor_.lose();
  }

  // Closes emphasis, or writes its delimiters as text when the closing
  // delimiter stands inside a word (foo*bar*baz).
  void leaveEmphasis(const OpenSpan& span, size_t width) {
    const auto& tag = *tagsOf(spanTags, span.type);
    char delimiter = cursor_.takeDelimiters(width);
    if (delimiter == '\0' || closesBefore(cursor_.rest())) {
      html() += tag.close;
      return;
    }
    writeAsText(span, std::string(width, delimiter));
  }

  // Only "~~" strikes through; md4c takes a single "~" as well. The closing
  // tildes tell where the source position is known, else the opening ones.
  bool singleTilde(const OpenSpan& span) const {
    size_t closer = cursor_.runAt('~');
    return closer != unknown && closer > 0 ? closer == 1 : span.opener == 1;
  }

  // Writes a span's delimiters as text in place of its tags.
  void writeAsText(const OpenSpan& span, const std::string& delimiters) {
    out_.replace(span.outPos, tagsOf(spanTags, span.type)->open.size(), delimiters);
    html() += delimiters;
    if (heading_.open) {
      heading_.text.insert(span.headingPos, delimiters);
      heading_.text += delimiters;
    }
  }

  // A character reference written as it stands.
  void writeReference(std::string_view reference) {
    html() += reference;
    if (!keptAsWritten(reference)) out_.spoil();
  }

  // An attribute's value as the browser decodes it; none when a reference
  // in it is not one the allowlist keeps, which then decides itself.
  std::optional<std::string> decoded(const MD_ATTRIBUTE& a) {
    std::string value;
    if (a.size == 0) return value;
    if (a.substr_offsets == nullptr || a.substr_types == nullptr) return std::string(view(a));
    for (unsigned i = 0; a.substr_offsets[i] < a.size; ++i) {
      std::string_view part(a.text + a.substr_offsets[i],
                            a.substr_offsets[i + 1] - a.substr_offsets[i]);
      switch (a.substr_types[i]) {
        case MD_TEXT_ENTITY: {
          std::string text;
          if (characterReference(part, text) != part.size() || !readsAsWritten(text)) {
            out_.spoil();
            return std::nullopt;
          }
          value += text;
          break;
        }
        case MD_TEXT_NULLCHAR:
          value += replacementCharacter;
          break;
        default:
          value += part;
          break;
      }
    }
    return value;
  }

  void writeLinkEnd(bool cut) {
    cut = cut && out_.beginCut(false);
    html() += "</a>";
    out_.endCut(cut);
  }

  // A link in a link (an autolink in a link's text) is not kept as written:
  // the browser ends the outer one there and rebuilds the formatting around
  // it, whether the allowlist keeps the links or not. Looks at the first
  // count spans.
  void noteLinkInLink(size_t count) {
    auto end = spans_.begin() + static_cast<std::ptrdiff_t>(count);
    if (std::find_if(spans_.begin(), end,
                     [](const OpenSpan& open) { return open.type == MD_SPAN_A; }) != end) {
      out_.spoil();
    }
  }

  // Writes opening (' name="' and any fixed start of the value), the
  // attribute escaped, and the closing quote.
  void writeAttribute(std::string_view opening, const MD_ATTRIBUTE& a) {
    html() += opening;
    writeAttributeText(a);
    html() += '"';
  }

  void writeAttributeText(const MD_ATTRIBUTE& a) {
    if (a.size == 0) return;
    if (a.substr_offsets == nullptr || a.substr_types == nullptr) {
      platform::AppendEscapedHTML(html(), view(a));
      return;
    }
    for (unsigned i = 0; a.substr_offsets[i] < a.size; ++i) {
      std::string_view part(a.text + a.substr_offsets[i],
                            a.substr_offsets[i + 1] - a.substr_offsets[i]);
      switch (a.substr_types[i]) {
        case MD_TEXT_ENTITY:
          writeReference(part);
          break;
        case MD_TEXT_NULLCHAR:
          html() += replacementCharacter;
          break;
        default:
          platform::AppendEscapedHTML(html(), part);
          break;
      }
    }
  }

  // Running text with typography and bare addresses made links.
  void writeRunningText(std::string_view text, char before) {
    if (inLink_) {
      bool autolink = text == linkHref_ || (linkHref_.starts_with("mailto:") &&
                                            std::string_view(linkHref_).substr(7) == text);
      if (autolink) {
        platform::AppendEscapedHTML(html(), text);
        typography_.skipped(text);
      } else {
        typography_.append(html(), text);
      }
      return;
    }
    size_t from = 0;
    for (auto [begin, end] = findAddress(text, 0, before); begin != unknown;
         std::tie(begin, end) = findAddress(text, from, before)) {
      typography_.append(html(), text.substr(from, begin - from));
      std::string_view address = text.substr(begin, end - begin);
      noteLinkInLink(spans_.size());
      bool cut = out_.beginCut(elementRule("a").allows("href", address));
      html() += "<a href=\"";
      platform::AppendEscapedHTML(html(), address);
      html() += "\" target=\"_blank\">";
      out_.endCut(cut);
      platform::AppendEscapedHTML(html(), address);
      writeLinkEnd(cut);
      typography_.skipped(address);
      from = end;
    }
    typography_.append(html(), text.substr(from));
  }

  void text(MD_TEXTTYPE type, std::string_view text) {
    size_t offset = cursor_.offset(text);
    if (htmlPending_) {
      // md4c hands over the indentation of an HTML block as made-up blanks.
      bool indentation = offset == unknown && text.find_first_not_of(' ') == unknown;
      if (follower_ != nullptr && indentation) {
        htmlIndent_ += text;
        return;
      }
      htmlPending_ = false;
      skipping_ = follower_ != nullptr && follower_->isBreak(offset);
      if (!skipping_) {
        openBlock("");
        if (!htmlIndent_.empty()) writeText(MD_TEXT_HTML, htmlIndent_, unknown);
      }
      htmlIndent_.clear();
    }
    if (skipping_) return;
    if (follower_) follower_->event(false);
    if (recorder_) record(type, offset);
    if (!spans_.empty() && spans_.back().fresh) {
      spans_.back().fresh = false;
      OpenSpan& span = spans_.back();
      if (span.type == MD_SPAN_DEL && span.opener == unknown) {
        span.opener = cursor_.runBefore(offset, '~');
      }
    }
    if (paragraph_.open && paragraph_.lineStartPending) {
      paragraph_.lineStartPending = false;
      paragraph_.lines.back().definition = type == MD_TEXT_NORMAL && startsDefinition(text);
    }
    if (imageDepth_ > 0) {
      writeAltText(type, text);
    } else {
      writeText(type, text, offset);
    }
    cursor_.passed(text);
  }

  // Text directly in a paragraph or a tight list item, for the breaks.
  void record(MD_TEXTTYPE type, size_t offset) {
    if (blocks_.empty()) return;
    MD_BLOCKTYPE block = blocks_.back().type;
    if (block != MD_BLOCK_P && block != MD_BLOCK_LI) return;
    if (type == MD_TEXT_SOFTBR || type == MD_TEXT_BR) {
      // Lines after a hard break are left as they are.
      recorder_->lineBreak(type == MD_TEXT_BR || spans_.size() != blocks_.back().spans);
    } else {
      recorder_->text(offset, type == MD_TEXT_HTML);
    }
  }

  void writeAltText(MD_TEXTTYPE type, std::string_view text) {
    switch (type) {
      case MD_TEXT_ENTITY:
        writeReference(text);
        break;
      case MD_TEXT_NULLCHAR:
        html() += replacementCharacter;
        break;
      case MD_TEXT_BR:
      case MD_TEXT_SOFTBR:
        html() += ' ';
        break;
      default:
        platform::AppendEscapedHTML(html(), text);
        break;
    }
  }

  void writeText(MD_TEXTTYPE type, std::string_view text, size_t offset) {
    if (heading_.open) heading_.chunk.valid = false;
    switch (type) {
      case MD_TEXT_NORMAL: {
        if (heading_.open) {
          heading_.text += text;
          out_.dropMarks(0);
          heading_.chunk = {true, out_.mark(), 0, text, typography_};
        }
        writeRunningText(text, cursor_.before(offset));
        if (heading_.open) heading_.chunk.end = out_.mark();
        break;
      }
      case MD_TEXT_NULLCHAR:
        html() += replacementCharacter;
        typography_.skipped("x");
        if (heading_.open) heading_.text += ' ';
        break;
      case MD_TEXT_BR:
        html() += "<br>\n";
        typography_.skipped(" ");
        paragraph_.linesBroken = paragraph_.linesBroken || paragraph_.open;
        if (heading_.open) heading_.text += ' ';
        break;
      case MD_TEXT_SOFTBR:
        html() += '\n';
        typography_.skipped(" ");
        if (paragraph_.open) {
          if (spans_.size() != paragraph_.spans) paragraph_.linesBroken = true;
          paragraph_.lines.push_back({out_.mark()});
          paragraph_.lineStartPending = true;
        }
        if (heading_.open) heading_.text += ' ';
        break;
      case MD_TEXT_ENTITY:
        writeReference(text);
        typography_.skipped(text == "&nbsp;" ? " " : "x");
        if (heading_.open) {
          std::string decoded = numericReference(text);
          heading_.text += decoded.empty() ? std::string_view(" ") : decoded;
        }
        break;
      case MD_TEXT_CODE:
        platform::AppendEscapedHTML(html(), text);
        typography_.skipped(text);
        if (heading_.open) heading_.text += text;
        break;
      case MD_TEXT_HTML:
        html() += text;
        if (text != checkedBox && text != uncheckedBox && text != "\n") out_.spoil();
        break;
      case MD_TEXT_LATEXMATH: {
        // md4c hands a line break inside a formula over as a blank.
        bool lineBreak = offset == unknown && text == " " && !spans_.empty() &&
                         spans_.back().type == MD_SPAN_LATEXMATH_DISPLAY;
        if (lineBreak) {
          html() += '\n';
        } else {
          platform::AppendEscapedHTML(html(), text);
        }
        typography_.skipped(text);
        if (heading_.open) heading_.text += text;
        break;
      }
    }
  }

  std::string_view src_;
  SourceCursor cursor_;
  Output out_;
  int headingOffset_;
  Typography typography_;
  std::vector<OpenSpan> spans_;
  struct OpenBlock {
    MD_BLOCKTYPE type;
    size_t spans;       // open when it began
    bool flat = false;  // written without its tags
  };
  std::vector<OpenBlock> blocks_;
  ParagraphRecorder* recorder_;
  BreakFollower* follower_;
  size_t containers_ = 0;     // quotes, lists and items open with their tags
  bool htmlPending_ = false;  // an HTML block without text yet
  bool skipping_ = false;     // in a break line
  std::string htmlIndent_;    // of the HTML block not written yet
  int imageDepth_ = 0;        // > 0 while writing an image's alt text
  bool imageCut_ = false;     // the image being written is cut
  bool inLink_ = false;
  std::string linkHref_;  // md4c frees the link detail after the callback
  Heading heading_;
  HeadingIDs ids_;
  Paragraph paragraph_;
};

}  // namespace

Fragment renderMarkdown(std::string_view markdown, Writing writing) {
  ParagraphRecorder recorder(markdown);
  Fragment fragment = Renderer(markdown, writing, &recorder, nullptr).run();
  std::vector<ParagraphSource> paragraphs = std::move(recorder).take();
  std::vector<BlockBreak> breaks = blockBreaks(markdown, paragraphs);
  if (breaks.empty()) return fragment;
  std::vector<BreakMarker> markers;
  std::string source = withBreaks(markdown, breaks, markers);
  BreakFollower follower(markers);
  Fragment broken = Renderer(source, writing, nullptr, &follower).run();
  // Where md4c read a break otherwise, the first rendering stands.
  return follower.held() ? broken : fragment;
}

}  // namespace invoice::report
