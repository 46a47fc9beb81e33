#include "pkg/invoice/report/mdrender.hpp"

#include <md4c.h>
#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "pkg/invoice/report/chars.hpp"
#include "pkg/invoice/report/sanitize.hpp"
#include "pkg/invoice/report/typography.hpp"
#include "platform/htmlescape.hpp"
#include "platform/text.hpp"
#include "platform/utf8.hpp"

namespace invoice::report {

namespace {

constexpr size_t unknown = std::string_view::npos;
constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";
// Around markup that the allowlist removes, while writing; a text that holds
// them is never written following the allowlist.
constexpr char cutStart = '\x01';
constexpr char cutEnd = '\x02';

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

bool isRelative(std::string_view href) {
  return href.empty() || href.starts_with('#') ||
         (href.starts_with('/') && !href.starts_with("//")) || href.starts_with("./") ||
         href.starts_with("../");
}

std::string_view view(const MD_ATTRIBUTE& a) {
  return a.size == 0 ? std::string_view{} : std::string_view(a.text, a.size);
}

constexpr std::array<std::string_view, 5> addressSchemes = {"http://", "https://", "ftp://",
                                                            "file://", "mailto:"};

// The next bare address in text at or after from, as [begin, end); begin is
// npos when there is none. before is the character in front of text.
std::pair<size_t, size_t> findAddress(std::string_view text, size_t from, char before) {
  for (size_t colon = text.find(':', from); colon != unknown; colon = text.find(':', colon + 1)) {
    for (std::string_view scheme : addressSchemes) {
      size_t nameLength = scheme.find(':');
      if (colon < from + nameLength) continue;
      size_t begin = colon - nameLength;
      if (!platform::EqualFoldASCII(text.substr(begin, scheme.size()), scheme)) continue;
      char prev = begin == 0 ? before : text[begin - 1];
      if (isAlnum(prev)) continue;
      size_t body = begin + scheme.size();
      size_t end = body;
      while (end < text.size() && !isSpace(text[end]) && text[end] != '<') ++end;
      while (end > body) {
        char last = text[end - 1];
        if (std::strchr(".,:;!?'\"*_~", last) != nullptr) {
          --end;
        } else if (last == ')' && std::count(text.begin() + begin, text.begin() + end, ')') >
                                      std::count(text.begin() + begin, text.begin() + end, '(')) {
          --end;
        } else {
          break;
        }
      }
      if (end > body) return {begin, end};
    }
  }
  return {unknown, unknown};
}

// Writes HTML for md4c's callbacks. Positions in the source are tracked
// through the text pointers md4c hands out, which point into the source for
// everything but line breaks and replacement characters.
class Renderer {
 public:
  Renderer(std::string_view source, Writing writing)
      : src_(source), allowlist_(writing.allowlist), headingOffset_(writing.headingOffset) {
    out_.reserve(source.size() + source.size() / 4 + 64);
  }

  Fragment run() && {
    sanitized_ = readsAsWritten(src_);
    // The marks of markup to cut cannot stand in such a text.
    if (!sanitized_) allowlist_ = false;
    MD_PARSER parser{};
    parser.flags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_PERMISSIVEURLAUTOLINKS |
                   MD_FLAG_LATEXMATHSPANS;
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
    if (cuts_) cutMarked();
    return {std::move(out_), sanitized_};
  }

 private:
  struct OpenSpan {
    MD_SPANTYPE type;
    size_t outPos;      // where its opening tag starts in out_
    size_t headingPos;  // the length of headingText_ when it opened
    bool cut = false;   // a link that the allowlist leaves as text
  };
  struct Line {
    size_t pos;  // where the line starts in out_
    bool definition = false;
  };
  struct Chunk {  // the last running text written in a heading
    bool valid = false;
    size_t outStart = 0;
    size_t outEnd = 0;
    std::string_view text;
    Typography typography;
  };

  // Offset of text in the source, or unknown for text md4c made up.
  size_t sourceOffset(std::string_view text) const {
    auto p = reinterpret_cast<std::uintptr_t>(text.data());
    auto begin = reinterpret_cast<std::uintptr_t>(src_.data());
    if (p < begin || p + text.size() > begin + src_.size()) return unknown;
    return p - begin;
  }

  void openBlock(std::string_view tag) {
    if (!out_.empty() && out_.back() != '\n') out_ += '\n';
    out_ += tag;
  }

  void enterBlock(MD_BLOCKTYPE type, void* detail) {
    blockSpans_.push_back(spans_.size());
    switch (type) {
      case MD_BLOCK_DOC:
        break;
      case MD_BLOCK_QUOTE:
        openBlock("<blockquote>\n");
        break;
      case MD_BLOCK_UL:
        openBlock("<ul>\n");
        break;
      case MD_BLOCK_OL:
        openBlock("<ol>\n");
        break;
      case MD_BLOCK_LI:
        openBlock("<li>");
        typography_.reset();
        break;
      case MD_BLOCK_HR:
        openBlock("<hr>\n");
        break;
      case MD_BLOCK_H:
        enterHeading(static_cast<MD_BLOCK_H_DETAIL*>(detail)->level);
        break;
      case MD_BLOCK_CODE: {
        openBlock("<pre><code");
        const MD_ATTRIBUTE& lang = static_cast<MD_BLOCK_CODE_DETAIL*>(detail)->lang;
        if (lang.size > 0) {
          auto value = decoded(lang);
          bool cut = beginCut(!value || isLanguageClass("language-" + *value));
          writeAttribute(" class=\"language-", lang);
          endCut(cut);
        }
        out_ += '>';
        break;
      }
      case MD_BLOCK_HTML:
        openBlock("");
        break;
      case MD_BLOCK_P:
        enterParagraph();
        break;
      case MD_BLOCK_TABLE:
        openBlock("<table>\n");
        break;
      case MD_BLOCK_THEAD:
        openBlock("<thead>\n");
        break;
      case MD_BLOCK_TBODY:
        openBlock("<tbody>\n");
        break;
      case MD_BLOCK_TR:
        openBlock("<tr>\n");
        break;
      case MD_BLOCK_TH:
      case MD_BLOCK_TD: {
        openBlock(type == MD_BLOCK_TH ? "<th" : "<td");
        switch (static_cast<MD_BLOCK_TD_DETAIL*>(detail)->align) {
          case MD_ALIGN_LEFT:
            out_ += " align=\"left\"";
            break;
          case MD_ALIGN_CENTER:
            out_ += " align=\"center\"";
            break;
          case MD_ALIGN_RIGHT:
            out_ += " align=\"right\"";
            break;
          default:
            break;
        }
        out_ += '>';
        typography_.reset();
        break;
      }
    }
  }

  void leaveBlock(MD_BLOCKTYPE type) {
    if (!blockSpans_.empty()) {
      closeSpans(blockSpans_.back());
      blockSpans_.pop_back();
    }
    switch (type) {
      case MD_BLOCK_DOC:
      case MD_BLOCK_HR:
      case MD_BLOCK_HTML:
        break;
      case MD_BLOCK_QUOTE:
        out_ += "</blockquote>\n";
        break;
      case MD_BLOCK_UL:
        out_ += "</ul>\n";
        break;
      case MD_BLOCK_OL:
        out_ += "</ol>\n";
        break;
      case MD_BLOCK_LI:
        out_ += "</li>\n";
        break;
      case MD_BLOCK_H:
        leaveHeading();
        break;
      case MD_BLOCK_CODE:
        out_ += "</code></pre>\n";
        break;
      case MD_BLOCK_P:
        leaveParagraph();
        break;
      case MD_BLOCK_TABLE:
        out_ += "</table>\n";
        break;
      case MD_BLOCK_THEAD:
        out_ += "</thead>\n";
        break;
      case MD_BLOCK_TBODY:
        out_ += "</tbody>\n";
        break;
      case MD_BLOCK_TR:
        out_ += "</tr>\n";
        break;
      case MD_BLOCK_TH:
        out_ += "</th>\n";
        break;
      case MD_BLOCK_TD:
        out_ += "</td>\n";
        break;
    }
  }

  void enterHeading(unsigned level) {
    openBlock("<h");
    headingStart_ = out_.size() - 2;
    headingLevel_ = static_cast<char>(
        '0' + shiftedLevel(static_cast<int>(std::clamp(level, 1u, 6u)), headingOffset_));
    out_ += headingLevel_;
    out_ += '>';
    inHeading_ = true;
    headingText_.clear();
    lastChunk_ = {};
    typography_.reset();
  }

  void leaveHeading() {
    inHeading_ = false;
    std::string id = explicitID();
    if (id.empty()) {
      id = headingID(headingText_);
      if (std::ranges::find(ids_, id) != ids_.end()) {
        for (int n = 1;; ++n) {
          std::string candidate = id + '-' + std::to_string(n);
          if (std::ranges::find(ids_, candidate) == ids_.end()) {
            id = std::move(candidate);
            break;
          }
        }
      }
    }
    std::string attribute = " id=\"";
    platform::AppendEscapedHTML(attribute, id);
    attribute += '"';
    out_.insert(headingStart_ + 3, attribute);
    ids_.push_back(std::move(id));
    out_ += "</h";
    out_ += headingLevel_;
    out_ += ">\n";
  }

  // "{#name}" at the end of the heading's last text: removes it from the
  // heading and returns the name; empty when there is none.
  std::string explicitID() {
    if (!lastChunk_.valid || lastChunk_.outEnd != out_.size()) return {};
    std::string_view text = lastChunk_.text;
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    size_t open = text.rfind("{#");
    if (!text.ends_with('}') || open == unknown) return {};
    std::string_view name = text.substr(open + 2, text.size() - open - 3);
    if (name.empty() || name.find_first_of(" \t{}") != unknown) return {};
    std::string id(name);
    std::string_view rest = text.substr(0, open);
    while (!rest.empty() && isSpace(rest.back())) rest.remove_suffix(1);
    out_.resize(lastChunk_.outStart);
    typography_ = lastChunk_.typography;
    writeRunningText(rest, ' ');
    return id;
  }

  void enterParagraph() {
    openBlock("");
    paragraphStart_ = out_.size();
    out_ += "<p>";
    inParagraph_ = true;
    lines_.clear();
    lines_.push_back({out_.size()});
    lineStartPending_ = true;
    linesBroken_ = false;
    paragraphSpans_ = spans_.size();
    typography_.reset();
  }

  void leaveParagraph() {
    inParagraph_ = false;
    bool definitions = std::ranges::any_of(lines_, &Line::definition);
    if (definitions && !linesBroken_ && !lines_[0].definition) {
      writeDefinitionList();
    } else {
      out_ += "</p>\n";
    }
  }

  // Turns the paragraph just written ("Term", then lines ": definition")
  // into a definition list, joining it to a list that ends right before it.
  void writeDefinitionList() {
    // Terms are the lines before the first definition and, after it, a line
    // right before a definition; other lines continue the definition above.
    size_t n = lines_.size();
    size_t first =
        static_cast<size_t>(std::ranges::find_if(lines_, &Line::definition) - lines_.begin());
    auto term = [&](size_t i) {
      return !lines_[i].definition && (i < first || (i + 1 < n && lines_[i + 1].definition));
    };
    auto lineText = [&](size_t i) {
      size_t end = i + 1 < n ? lines_[i + 1].pos - 1 : out_.size();
      std::string_view text(out_.data() + lines_[i].pos, end - lines_[i].pos);
      if (lines_[i].definition) {
        text.remove_prefix(1);
        while (!text.empty() && (text[0] == ' ' || text[0] == '\t')) text.remove_prefix(1);
      }
      return text;
    };
    constexpr std::string_view listEnd = "</dl>\n";
    bool join =
        dlEnd_ == paragraphStart_ && paragraphStart_ >= listEnd.size() &&
        std::string_view(out_).substr(paragraphStart_ - listEnd.size(), listEnd.size()) == listEnd;
    std::string list = join ? "" : "<dl>\n";
    bool inDefinition = false;
    for (size_t i = 0; i < n; ++i) {
      if (lines_[i].definition || term(i)) {
        if (inDefinition) list += "</dd>\n";
        inDefinition = lines_[i].definition;
        list += inDefinition ? "<dd>" : "<dt>";
        list += lineText(i);
        if (!inDefinition) list += "</dt>\n";
      } else {
        list += '\n';
        list += lineText(i);
      }
    }
    if (inDefinition) list += "</dd>\n";
    list += listEnd;
    out_.replace(join ? paragraphStart_ - listEnd.size() : paragraphStart_, unknown, list);
    dlEnd_ = out_.size();
  }

  // Replaces len bytes of out_ at pos, keeping the recorded positions after it.
  void replaceOutput(size_t pos, size_t len, std::string_view with) {
    out_.replace(pos, len, with);
    auto shift = [&](size_t& p) {
      if (p != unknown && p > pos) p = p + with.size() - len;
    };
    for (Line& line : lines_) shift(line.pos);
    shift(lastChunk_.outStart);
    shift(lastChunk_.outEnd);
  }

  void enterSpan(MD_SPANTYPE type, void* detail) {
    if (inParagraph_) lineStartPending_ = false;
    OpenSpan span{type, out_.size(), headingText_.size()};
    spans_.push_back(span);
    if (imageDepth_ > 0) {
      if (type == MD_SPAN_IMG) ++imageDepth_;
      return;
    }
    switch (type) {
      case MD_SPAN_EM:
        out_ += "<em>";
        break;
      case MD_SPAN_STRONG:
        out_ += "<strong>";
        break;
      case MD_SPAN_A: {
        auto* a = static_cast<MD_SPAN_A_DETAIL*>(detail);
        noteLinkInLink(spans_.size() - 1);
        linkHref_.assign(view(a->href));
        inLink_ = true;
        auto href = decoded(a->href);
        bool cut = beginCut(!href || hrefAllowed(*href));
        spans_.back().cut = cut;
        out_ += "<a";
        writeAttribute(" href=\"", a->href);
        if (a->title.size > 0) {
          bool cutTitle = !cut && beginCut(false);
          writeAttribute(" title=\"", a->title);
          endCut(cutTitle);
        }
        if (!isRelative(view(a->href))) out_ += " target=\"_blank\"";
        out_ += '>';
        endCut(cut);
        break;
      }
      case MD_SPAN_IMG: {
        const MD_ATTRIBUTE& src = static_cast<MD_SPAN_IMG_DETAIL*>(detail)->src;
        auto value = decoded(src);
        imageCut_ = beginCut(!value || srcAllowed(*value));
        out_ += "<img";
        writeAttribute(" src=\"", src);
        out_ += " alt=\"";
        imageDepth_ = 1;
        break;
      }
      case MD_SPAN_CODE:
        out_ += "<code>";
        break;
      case MD_SPAN_DEL:
        out_ += "<del>";
        break;
      case MD_SPAN_LATEXMATH:
        out_ += "<span class=\"math inline\">\\(";
        break;
      case MD_SPAN_LATEXMATH_DISPLAY:
        out_ += "<span class=\"math display\">\\[";
        break;
      default:
        break;
    }
  }

  void leaveSpan(MD_SPANTYPE type, void* detail) {
    // md4c may close a span it never opened (an autolink ending in "_").
    if (spans_.empty() || spans_.back().type != type) return;
    OpenSpan span = spans_.back();
    spans_.pop_back();
    if (imageDepth_ > 0) {
      if (type == MD_SPAN_IMG && --imageDepth_ == 0) {
        out_ += '"';
        const MD_ATTRIBUTE& title = static_cast<MD_SPAN_IMG_DETAIL*>(detail)->title;
        if (title.size > 0) writeAttribute(" title=\"", title);
        out_ += '>';
        endCut(imageCut_);
        sourcePos_ = unknown;
      }
      return;
    }
    switch (type) {
      case MD_SPAN_EM:
        leaveEmphasis(span, 1, "<em>", "</em>");
        break;
      case MD_SPAN_STRONG:
        leaveEmphasis(span, 2, "<strong>", "</strong>");
        break;
      case MD_SPAN_A:
        writeLinkEnd(span.cut);
        inLink_ = false;
        sourcePos_ = unknown;
        break;
      case MD_SPAN_CODE:
        out_ += "</code>";
        if (sourcePos_ != unknown && sourcePos_ < src_.size() && src_[sourcePos_] == ' ') {
          ++sourcePos_;
        }
        skipCloser('`', unknown);
        break;
      case MD_SPAN_DEL:
        out_ += "</del>";
        skipCloser('~', 2);
        break;
      case MD_SPAN_LATEXMATH:
        out_ += "\\)</span>";
        skipCloser('$', 1);
        break;
      case MD_SPAN_LATEXMATH_DISPLAY:
        if (out_.ends_with('\n')) out_.pop_back();
        out_ += "\\]</span>";
        skipCloser('$', 2);
        break;
      default:
        break;
    }
  }

  // Closes the spans md4c left open in a block (it does, around some
  // autolinks), so that the fragment stays well-formed.
  void closeSpans(size_t depth) {
    while (spans_.size() > depth) {
      OpenSpan span = spans_.back();
      MD_SPANTYPE type = span.type;
      spans_.pop_back();
      if (imageDepth_ > 0) {
        if (type == MD_SPAN_IMG && --imageDepth_ == 0) {
          out_ += "\">";
          endCut(imageCut_);
        }
        continue;
      }
      switch (type) {
        case MD_SPAN_EM:
          out_ += "</em>";
          break;
        case MD_SPAN_STRONG:
          out_ += "</strong>";
          break;
        case MD_SPAN_A:
          writeLinkEnd(span.cut);
          inLink_ = false;
          break;
        case MD_SPAN_CODE:
          out_ += "</code>";
          break;
        case MD_SPAN_DEL:
          out_ += "</del>";
          break;
        case MD_SPAN_LATEXMATH:
          out_ += "\\)</span>";
          break;
        case MD_SPAN_LATEXMATH_DISPLAY:
          out_ += "\\]</span>";
          break;
        default:
          break;
      }
    }
    sourcePos_ = unknown;
  }

  // Moves the source position over the closing delimiter (at most max of c).
  void skipCloser(char c, size_t max) {
    if (sourcePos_ == unknown || sourcePos_ >= src_.size() || src_[sourcePos_] != c) {
      sourcePos_ = unknown;
      return;
    }
    size_t n = 0;
    while (sourcePos_ < src_.size() && src_[sourcePos_] == c && n < max) {
      ++sourcePos_;
      ++n;
    }
  }

  // Closes emphasis, or writes its delimiters as text when the closing
  // delimiter stands inside a word (foo*bar*baz).
  void leaveEmphasis(const OpenSpan& span, size_t width, std::string_view openTag,
                     std::string_view closeTag) {
    size_t pos = sourcePos_;
    bool known = pos != unknown && pos + width <= src_.size() &&
                 (src_[pos] == '*' || src_[pos] == '_') &&
                 src_.substr(pos, width) == std::string(width, src_[pos]);
    if (!known) {
      out_ += closeTag;
      sourcePos_ = unknown;
      return;
    }
    sourcePos_ = pos + width;
    if (closesBefore(src_.substr(sourcePos_))) {
      out_ += closeTag;
      return;
    }
    std::string delimiter(width, src_[pos]);
    replaceOutput(span.outPos, openTag.size(), delimiter);
    out_ += delimiter;
    if (inHeading_) {
      headingText_.insert(span.headingPos, delimiter);
      headingText_ += delimiter;
    }
  }

  // A character reference written as it stands. The allowlist keeps it so
  // only when it knows the reference and the browser reads its character.
  void writeReference(std::string_view reference) {
    out_ += reference;
    std::string text;
    if (characterReference(reference, text) != reference.size() || !readsAsWritten(text)) {
      sanitized_ = false;
    }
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
            sanitized_ = false;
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

  // Begins markup that the allowlist removes unless keeps. With allowlist it
  // is written between marks and cut out at the end, so that all that the
  // writer decides by what it has written goes as for the fragment written in
  // full; without, the fragment needs the sanitizer. Returns whether the
  // markup is cut.
  bool beginCut(bool keeps) {
    if (keeps) return false;
    if (allowlist_) {
      out_ += cutStart;
      cuts_ = true;
    } else {
      sanitized_ = false;
    }
    return true;
  }

  void endCut(bool cut) {
    if (cut && allowlist_) out_ += cutEnd;
  }

  void writeLinkEnd(bool cut) {
    cut = cut && beginCut(false);
    out_ += "</a>";
    endCut(cut);
  }

  // Removes the markup marked to be cut.
  void cutMarked() {
    size_t to = 0;
    for (size_t from = 0; from < out_.size();) {
      if (out_[from] == cutStart) {
        from = std::min(out_.find(cutEnd, from), out_.size() - 1) + 1;
        continue;
      }
      out_[to++] = out_[from++];
    }
    out_.resize(to);
  }

  // A link in a link (an autolink in a link's text) is not kept as written:
  // the browser ends the outer one there and rebuilds the formatting around
  // it, whether the allowlist keeps the links or not. Looks at the first
  // count spans.
  void noteLinkInLink(size_t count) {
    auto outer = std::find_if(spans_.begin(), spans_.begin() + static_cast<std::ptrdiff_t>(count),
                              [](const OpenSpan& open) { return open.type == MD_SPAN_A; });
    if (outer != spans_.begin() + static_cast<std::ptrdiff_t>(count)) sanitized_ = false;
  }

  // Writes opening (' name="' and any fixed start of the value), the
  // attribute escaped, and the closing quote.
  void writeAttribute(std::string_view opening, const MD_ATTRIBUTE& a) {
    out_ += opening;
    writeAttributeText(a);
    out_ += '"';
  }

  void writeAttributeText(const MD_ATTRIBUTE& a) {
    if (a.size == 0) return;
    if (a.substr_offsets == nullptr || a.substr_types == nullptr) {
      platform::AppendEscapedHTML(out_, view(a));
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
          out_ += replacementCharacter;
          break;
        default:
          platform::AppendEscapedHTML(out_, part);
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
        platform::AppendEscapedHTML(out_, text);
        typography_.skipped(text);
      } else {
        typography_.append(out_, text);
      }
      return;
    }
    size_t from = 0;
    for (auto [begin, end] = findAddress(text, 0, before); begin != unknown;
         std::tie(begin, end) = findAddress(text, from, before)) {
      typography_.append(out_, text.substr(from, begin - from));
      std::string_view address = text.substr(begin, end - begin);
      noteLinkInLink(spans_.size());
      bool cut = beginCut(hrefAllowed(address));
      out_ += "<a href=\"";
      platform::AppendEscapedHTML(out_, address);
      out_ += "\" target=\"_blank\">";
      endCut(cut);
      platform::AppendEscapedHTML(out_, address);
      writeLinkEnd(cut);
      typography_.skipped(address);
      from = end;
    }
    typography_.append(out_, text.substr(from));
  }

  void text(MD_TEXTTYPE type, std::string_view text) {
    size_t offset = sourceOffset(text);
    if (inParagraph_ && lineStartPending_) {
      lineStartPending_ = false;
      lines_.back().definition = type == MD_TEXT_NORMAL && text.size() >= 2 && text[0] == ':' &&
                                 (text[1] == ' ' || text[1] == '\t');
    }
    if (imageDepth_ > 0) {
      writeAltText(type, text);
    } else {
      writeText(type, text, offset);
    }
    sourcePos_ = offset == unknown ? unknown : offset + text.size();
  }

  void writeAltText(MD_TEXTTYPE type, std::string_view text) {
    switch (type) {
      case MD_TEXT_ENTITY:
        writeReference(text);
        break;
      case MD_TEXT_NULLCHAR:
        out_ += replacementCharacter;
        break;
      case MD_TEXT_BR:
      case MD_TEXT_SOFTBR:
        out_ += ' ';
        break;
      default:
        platform::AppendEscapedHTML(out_, text);
        break;
    }
  }

  void writeText(MD_TEXTTYPE type, std::string_view text, size_t offset) {
    if (inHeading_) lastChunk_.valid = false;
    switch (type) {
      case MD_TEXT_NORMAL: {
        char before = offset != unknown && offset > 0 ? src_[offset - 1] : ' ';
        if (inHeading_) {
          headingText_ += text;
          lastChunk_ = {true, out_.size(), 0, text, typography_};
        }
        writeRunningText(text, before);
        if (inHeading_) lastChunk_.outEnd = out_.size();
        break;
      }
      case MD_TEXT_NULLCHAR:
        out_ += replacementCharacter;
        typography_.skipped("x");
        if (inHeading_) headingText_ += ' ';
        break;
      case MD_TEXT_BR:
        out_ += "<br>\n";
        typography_.skipped(" ");
        linesBroken_ = linesBroken_ || inParagraph_;
        if (inHeading_) headingText_ += ' ';
        break;
      case MD_TEXT_SOFTBR:
        out_ += '\n';
        typography_.skipped(" ");
        if (inParagraph_) {
          if (spans_.size() != paragraphSpans_) linesBroken_ = true;
          lines_.push_back({out_.size()});
          lineStartPending_ = true;
        }
        if (inHeading_) headingText_ += ' ';
        break;
      case MD_TEXT_ENTITY:
        writeReference(text);
        typography_.skipped(text == "&nbsp;" ? " " : "x");
        if (inHeading_) {
          std::string decoded = numericReference(text);
          headingText_ += decoded.empty() ? std::string_view(" ") : decoded;
        }
        break;
      case MD_TEXT_CODE:
        platform::AppendEscapedHTML(out_, text);
        typography_.skipped(text);
        if (inHeading_) headingText_ += text;
        break;
      case MD_TEXT_HTML:
        out_ += text;
        if (text != checkedBox && text != uncheckedBox && text != "\n") sanitized_ = false;
        break;
      case MD_TEXT_LATEXMATH: {
        // md4c hands a line break inside a formula over as a blank.
        bool lineBreak = offset == unknown && text == " " && !spans_.empty() &&
                         spans_.back().type == MD_SPAN_LATEXMATH_DISPLAY;
        if (lineBreak) {
          out_ += '\n';
        } else {
          platform::AppendEscapedHTML(out_, text);
        }
        typography_.skipped(text);
        if (inHeading_) headingText_ += text;
        break;
      }
    }
  }

  std::string_view src_;
  bool allowlist_;
  int headingOffset_;
  std::string out_;
  bool sanitized_ = true;  // see Fragment
  bool imageCut_ = false;  // the image being written is cut
  bool cuts_ = false;      // markup was marked to be cut
  Typography typography_;
  std::vector<OpenSpan> spans_;
  std::vector<size_t> blockSpans_;  // the number of open spans when each open block began
  size_t sourcePos_ = unknown;      // just after the last text seen in the source
  int imageDepth_ = 0;              // > 0 while writing an image's alt text
  bool inLink_ = false;
  std::string linkHref_;  // md4c frees the link detail after the callback

  bool inHeading_ = false;
  size_t headingStart_ = 0;
  char headingLevel_ = '1';
  std::string headingText_;
  Chunk lastChunk_;
  std::vector<std::string> ids_;

  bool inParagraph_ = false;
  size_t paragraphStart_ = 0;
  std::vector<Line> lines_;
  bool lineStartPending_ = false;
  bool linesBroken_ = false;  // a span or hard break crosses a line end
  size_t paragraphSpans_ = 0;
  size_t dlEnd_ = unknown;  // end of the last definition list in out_
};

}  // namespace

std::string headingID(std::string_view text) {
  std::string id;
  bool separated = false;
  while (!text.empty()) {
    const platform::Rune r = platform::DecodeRune(text);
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
  return id.empty() ? "empty" : id;
}

Fragment renderMarkdown(std::string_view markdown, Writing writing) {
  return Renderer(markdown, writing).run();
}

int shiftedLevel(int level, int offset) {
  return static_cast<int>(std::clamp(static_cast<long>(level) + offset, 1L, 6L));
}

}  // namespace invoice::report
