#include "description/mdrender.hpp"

#include <md4c.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "description/attribute.hpp"
#include "description/autolink.hpp"
#include "description/blocks.hpp"
#include "description/chars.hpp"
#include "description/emphasis.hpp"
#include "description/headingwriter.hpp"
#include "description/output.hpp"
#include "description/paragraph.hpp"
#include "description/rawhtml.hpp"
#include "description/sanitize.hpp"
#include "description/source.hpp"
#include "description/tags.hpp"
#include "description/typography.hpp"
#include "platform/htmlescape.hpp"

namespace description {

namespace {

constexpr size_t kUnknown = std::string_view::npos;
// Quotes, lists and list items nested deeper are written without their tags,
// their content at that depth: far below the depth browsers keep.
constexpr size_t kMaxContainers = 200;
// Raw HTML in elements nested deeper is left to the sanitizer.
constexpr size_t kMaxTrustedDepth = 300;
// The references whose reading the writer asks the sanitizer for; beyond
// them, the sanitizer takes the whole fragment.
constexpr size_t kMaxReadings = 8;
// Blocks other than containers open at once: the document, a table, its
// head or body, a row and a cell.
constexpr size_t kMaxOtherBlocks = 5;

bool IsContainer(MD_BLOCKTYPE type) {
  return type == MD_BLOCK_QUOTE || type == MD_BLOCK_UL || type == MD_BLOCK_OL ||
         type == MD_BLOCK_LI;
}

// The kind of block after a break that a block type is.
std::optional<BlockStart> StartedBlock(MD_BLOCKTYPE type) {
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

// Writes HTML for md4c's callbacks into the output. It follows the open
// blocks and spans and where md4c stands in the source (SourceCursor), and
// hands the writing to its parts: the output with its verdict (Output), the
// tags (tags.hpp), headings (HeadingWriter), paragraphs that may be
// definition lists (ParagraphWriter), typography and bare addresses.
class Renderer {
 public:
  // recorder: where to record the paragraphs; follower: the breaks to leave
  // out and check.
  Renderer(std::string& into, std::string_view source, Writing writing, ParagraphRecorder* recorder,
           BreakFollower* follower)
      : src_(source),
        cursor_(source),
        out_(into, writing.allowlist, readsAsWritten(source),
             source.size() + source.size() / 4 + 64),
        recorder_(recorder),
        follower_(follower),
        heading_(writing.headingOffset),
        onlyTrusted_(writing.onlyTrusted),
        spellReferences_(writing.spellReferences) {}

  Verdict run() && {
    MD_PARSER parser{};
    parser.flags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_LATEXMATHSPANS;
    parser.enter_block = [](MD_BLOCKTYPE type, void* detail, void* self) {
      static_cast<Renderer*>(self)->enterBlock(type, detail);
      return static_cast<Renderer*>(self)->stopped();
    };
    parser.leave_block = [](MD_BLOCKTYPE type, void*, void* self) {
      static_cast<Renderer*>(self)->leaveBlock(type);
      return static_cast<Renderer*>(self)->stopped();
    };
    parser.enter_span = [](MD_SPANTYPE type, void* detail, void* self) {
      static_cast<Renderer*>(self)->enterSpan(type, detail);
      return static_cast<Renderer*>(self)->stopped();
    };
    parser.leave_span = [](MD_SPANTYPE type, void* detail, void* self) {
      static_cast<Renderer*>(self)->leaveSpan(type, detail);
      return static_cast<Renderer*>(self)->stopped();
    };
    parser.text = [](MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* self) {
      static_cast<Renderer*>(self)->text(type, std::string_view(text, size));
      return static_cast<Renderer*>(self)->stopped();
    };
    auto size = static_cast<MD_SIZE>(std::min<size_t>(src_.size(), UINT_MAX));
    md_parse(src_.data(), size, &parser, this);
    // The sanitizer would close what raw HTML left open.
    if (!raw_.empty()) out_.spoil();
    out_.finish();
    return {out_.sanitized(), out_.trusted()};
  }

 private:
  struct OpenSpan {
    MD_SPANTYPE type;
    size_t outPos;             // where its opening tag starts in the output
    size_t headingPos;         // the length of the heading's text when it opened
    bool cut = false;          // a link that the allowlist leaves as text
    bool fresh = true;         // nothing came in it yet
    size_t opener = kUnknown;  // of strikethrough: its tildes, where known
  };
  std::string& html() { return out_.text(); }

  // Non-zero ends md4c's parse: the fragment is of no use any more.
  int stopped() const { return onlyTrusted_ && !out_.trusted() ? 1 : 0; }

  // The blocks open that write tags: all but an HTML block, which is the
  // last when open.
  size_t tagBlocks() const {
    return blocks_.size() - (!blocks_.empty() && blocks_.back().type == MD_BLOCK_HTML ? 1 : 0);
  }

  // Raw HTML other than the checkboxes, which stays trusted while it reads
  // as written where it stands.
  void writeRaw(std::string_view text) {
    out_.rawWritten();
    if (!out_.trusted()) return;
    size_t blocks = tagBlocks();
    bool flow = false;
    if (blocks > 0 && spans_.empty() && !blocks_[blocks - 1].flat) {
      MD_BLOCKTYPE parent = blocks_[blocks - 1].type;
      flow = parent == MD_BLOCK_DOC || parent == MD_BLOCK_QUOTE || parent == MD_BLOCK_LI ||
             parent == MD_BLOCK_TD || parent == MD_BLOCK_TH;
    }
    // Far below the depth at which the sanitizer leaves tags out. Besides the
    // containers, a few blocks at most nest: a table's, or a paragraph.
    bool shallow = containers_ + kMaxOtherBlocks + spans_.size() < kMaxTrustedDepth;
    if (heading_.isOpen() || !shallow || !raw_.add(text, {blocks, spans_.size(), flow})) {
      out_.spoil();
    }
  }

  // A character reference in text.
  void writeTextReference(std::string_view reference) {
    if (spellReferences_ && out_.trusted() && !keptReference(reference) &&
        readAsCharacters(reference)) {
      html() += "&amp;";
      html() += reference.substr(1);
      return;
    }
    writeReference(out_, reference);
  }

  // Whether the sanitizer reads the reference as its characters, asked once
  // for each of the first few references it does not keep.
  bool readAsCharacters(std::string_view reference) {
    for (const auto& [known, characters] : readings_) {
      if (known == reference) return characters;
    }
    if (readings_.size() == kMaxReadings) return false;
    bool characters = readsAsCharacters(reference);
    readings_.emplace_back(reference, characters);
    return characters;
  }

  // A span of the writer closes.
  void spanClosing() {
    if (!raw_.spanMayClose(spans_.size())) out_.spoil();
  }

  void openBlock(std::string_view tag) {
    if (!out_.empty() && html().back() != '\n') html() += '\n';
    html() += tag;
  }

  void enterBlock(MD_BLOCKTYPE type, void* detail) {
    if (follower_) follower_->event(true, StartedBlock(type));
    if (recorder_) recorder_->boundary();
    // Spans do not go on into another block.
    cursor_.lose();
    bool flat = IsContainer(type) && containers_ >= kMaxContainers;
    blocks_.push_back({type, spans_.size(), flat});
    if (flat) {
      openBlock("");
      if (type == MD_BLOCK_LI) typography_.reset();
      return;
    }
    if (IsContainer(type)) ++containers_;
    switch (type) {
      case MD_BLOCK_DOC:
        break;
      case MD_BLOCK_HTML:
        // Written at its first text, unless it is a break line.
        htmlBlock_.pending = true;
        break;
      case MD_BLOCK_H:
        openBlock("");
        heading_.begin(out_, static_cast<MD_BLOCK_H_DETAIL*>(detail)->level);
        typography_.reset();
        break;
      case MD_BLOCK_CODE:
        openBlock("<pre><code");
        writeCodeStart(out_, static_cast<MD_BLOCK_CODE_DETAIL*>(detail)->lang);
        break;
      case MD_BLOCK_P:
        openBlock("");
        paragraph_.begin(out_, spans_.size());
        typography_.reset();
        break;
      case MD_BLOCK_TH:
      case MD_BLOCK_TD:
        openBlock(type == MD_BLOCK_TH ? "<th" : "<td");
        html() += alignment(static_cast<MD_BLOCK_TD_DETAIL*>(detail)->align);
        html() += '>';
        typography_.reset();
        break;
      default:
        if (const auto* tags = blockTags(type)) openBlock(tags->open);
        if (type == MD_BLOCK_LI) typography_.reset();
        break;
    }
  }

  void leaveBlock(MD_BLOCKTYPE type) {
    if (recorder_) recorder_->boundary();
    if (htmlBlock_.skipping) {
      htmlBlock_.skipping = false;
      follower_->breakEnded();
      blocks_.pop_back();
      return;
    }
    if (follower_) follower_->event(false);
    htmlBlock_.pending = false;
    if (blocks_.empty()) return;
    if (type != MD_BLOCK_HTML && !raw_.blockMayClose(blocks_.size())) out_.spoil();
    closeSpans(blocks_.back().spans);
    bool flat = blocks_.back().flat;
    blocks_.pop_back();
    if (flat) return;
    if (IsContainer(type)) --containers_;
    switch (type) {
      case MD_BLOCK_H:
        leaveHeading();
        break;
      case MD_BLOCK_P:
        paragraph_.end(out_);
        break;
      default:
        if (const auto* tags = blockTags(type)) html() += tags->close;
        break;
    }
  }

  void leaveHeading() {
    std::string id;
    if (auto rewrite = heading_.takeExplicitID(out_)) {
      typography_ = rewrite->typography;
      writeRunningText(rewrite->rest, ' ');
      id = std::move(rewrite->id);
    }
    heading_.end(out_, std::move(id));
  }

  void enterSpan(MD_SPANTYPE type, void* detail) {
    if (follower_) follower_->event(false);
    paragraph_.spanStarted();
    if (!spans_.empty()) spans_.back().fresh = false;
    spans_.push_back({type, out_.size(), heading_.textSize()});
    if (type == MD_SPAN_DEL) {
      size_t tildes = cursor_.runAt('~');
      if (tildes != kUnknown && tildes > 0) spans_.back().opener = tildes;
    }
    if (image_.depth > 0) {
      if (type == MD_SPAN_IMG) ++image_.depth;
      return;
    }
    switch (type) {
      case MD_SPAN_A: {
        const auto& link = *static_cast<MD_SPAN_A_DETAIL*>(detail);
        noteLinkInLink(spans_.size() - 1);
        link_.open = true;
        link_.href.assign(rawText(link.href));
        spans_.back().cut = writeLinkStart(out_, link);
        break;
      }
      case MD_SPAN_IMG:
        image_.cut = writeImageStart(out_, static_cast<MD_SPAN_IMG_DETAIL*>(detail)->src);
        image_.depth = 1;
        break;
      default:
        if (const auto* tag = spanTags(type)) html() += tag->open;
        break;
    }
  }

  void leaveSpan(MD_SPANTYPE type, void* detail) {
    if (follower_) follower_->event(false);
    // A span md4c closes without having opened it is left out.
    if (spans_.empty() || spans_.back().type != type) return;
    spanClosing();
    OpenSpan span = spans_.back();
    spans_.pop_back();
    if (image_.depth > 0) {
      if (type == MD_SPAN_IMG && --image_.depth == 0) {
        writeImageEnd(out_, &static_cast<MD_SPAN_IMG_DETAIL*>(detail)->title, image_.cut);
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
        writeLinkEnd(out_, span.cut);
        link_.open = false;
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
    if (const auto* tag = spanTags(type)) html() += tag->close;
    switch (type) {
      case MD_SPAN_CODE:
        cursor_.skipCloser('`', kUnknown, true);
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
      spanClosing();
      OpenSpan span = spans_.back();
      spans_.pop_back();
      if (image_.depth > 0) {
        if (span.type == MD_SPAN_IMG && --image_.depth == 0) {
          writeImageEnd(out_, nullptr, image_.cut);
        }
        continue;
      }
      if (span.type == MD_SPAN_A) {
        writeLinkEnd(out_, span.cut);
        link_.open = false;
      } else if (const auto* tag = spanTags(span.type)) {
        html() += tag->close;
      }
    }
    cursor_.lose();
  }

  // Closes emphasis, or writes its delimiters as text when the closing
  // delimiter stands inside a word (foo*bar*baz).
  void leaveEmphasis(const OpenSpan& span, size_t width) {
    const auto& tag = *spanTags(span.type);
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
    return closer != kUnknown && closer > 0 ? closer == 1 : span.opener == 1;
  }

  // Writes a span's delimiters as text in place of its tags.
  void writeAsText(const OpenSpan& span, const std::string& delimiters) {
    out_.replace(span.outPos, spanTags(span.type)->open.size(), delimiters);
    html() += delimiters;
    heading_.spanAsText(span.headingPos, delimiters);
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

  // Running text with typography and bare addresses made links.
  void writeRunningText(std::string_view text, char before) {
    if (link_.open) {
      // The text of an autolink is its target, written as it is.
      std::string_view href = link_.href;
      bool autolink = text == href || (href.starts_with("mailto:") && href.substr(7) == text);
      if (autolink) {
        platform::AppendEscapedHTML(html(), text);
        typography_.skipped(text);
      } else {
        typography_.append(html(), text);
      }
      return;
    }
    size_t from = 0;
    for (auto [begin, end] = findAddress(text, 0, before); begin != kUnknown;
         std::tie(begin, end) = findAddress(text, from, before)) {
      typography_.append(html(), text.substr(from, begin - from));
      std::string_view address = text.substr(begin, end - begin);
      noteLinkInLink(spans_.size());
      writeAddressLink(out_, address);
      typography_.skipped(address);
      from = end;
    }
    typography_.append(html(), text.substr(from));
  }

  void text(MD_TEXTTYPE type, std::string_view text) {
    size_t offset = cursor_.offset(text);
    if (htmlBlock_.pending) {
      // md4c hands over the indentation of an HTML block as made-up blanks.
      bool indentation = offset == kUnknown && text.find_first_not_of(' ') == kUnknown;
      if (follower_ != nullptr && indentation) {
        htmlBlock_.indent += text;
        return;
      }
      htmlBlock_.pending = false;
      htmlBlock_.skipping = follower_ != nullptr && follower_->isBreak(offset);
      if (!htmlBlock_.skipping) {
        openBlock("");
        if (!htmlBlock_.indent.empty()) writeText(MD_TEXT_HTML, htmlBlock_.indent, kUnknown);
      }
      htmlBlock_.indent.clear();
    }
    if (htmlBlock_.skipping) return;
    if (follower_) follower_->event(false);
    if (recorder_) record(type, offset);
    if (!spans_.empty() && spans_.back().fresh) {
      spans_.back().fresh = false;
      OpenSpan& span = spans_.back();
      if (span.type == MD_SPAN_DEL && span.opener == kUnknown) {
        span.opener = cursor_.runBefore(offset, '~');
      }
    }
    paragraph_.text(text, type == MD_TEXT_NORMAL);
    if (image_.depth > 0) {
      writeAltText(out_, type, text);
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

  void writeText(MD_TEXTTYPE type, std::string_view text, size_t offset) {
    heading_.textWritten();
    switch (type) {
      case MD_TEXT_NORMAL: {
        heading_.runningTextStarts(out_, text, typography_);
        writeRunningText(text, cursor_.before(offset));
        heading_.runningTextEnded(out_);
        break;
      }
      case MD_TEXT_NULLCHAR:
        html() += kReplacementCharacter;
        typography_.skipped("x");
        heading_.otherText(" ");
        break;
      case MD_TEXT_BR:
        if (!raw_.mayBreak(tagBlocks())) out_.spoil();
        html() += "<br>\n";
        typography_.skipped(" ");
        paragraph_.hardBreak();
        heading_.otherText(" ");
        break;
      case MD_TEXT_SOFTBR:
        if (!raw_.mayBreak(tagBlocks())) out_.spoil();
        html() += '\n';
        typography_.skipped(" ");
        paragraph_.softBreak(out_, spans_.size());
        heading_.otherText(" ");
        break;
      case MD_TEXT_ENTITY:
        writeTextReference(text);
        typography_.skipped(text == "&nbsp;" ? " " : "x");
        if (heading_.isOpen()) {
          std::string decoded = numericReference(text);
          heading_.otherText(decoded.empty() ? std::string_view(" ") : decoded);
        }
        break;
      case MD_TEXT_CODE:
        platform::AppendEscapedHTML(html(), text);
        typography_.skipped(text);
        heading_.otherText(text);
        break;
      case MD_TEXT_HTML:
        html() += text;
        if (text != kCheckedBox && text != kUncheckedBox && text != "\n") writeRaw(text);
        break;
      case MD_TEXT_LATEXMATH: {
        // md4c hands a line break inside a formula over as a blank.
        bool lineBreak = offset == kUnknown && text == " " && !spans_.empty() &&
                         spans_.back().type == MD_SPAN_LATEXMATH_DISPLAY;
        if (lineBreak) {
          html() += '\n';
        } else {
          platform::AppendEscapedHTML(html(), text);
        }
        typography_.skipped(text);
        heading_.otherText(text);
        break;
      }
    }
  }

  std::string_view src_;
  SourceCursor cursor_;
  Output out_;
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
  size_t containers_ = 0;  // quotes, lists and items open with their tags
  struct {
    bool pending = false;   // without text yet
    bool skipping = false;  // a break line, left out
    std::string indent;     // not written yet
  } htmlBlock_;             // the open HTML block
  struct {
    int depth = 0;     // > 0 while writing its alt text
    bool cut = false;  // the allowlist removes it
  } image_;            // the image being written
  struct {
    bool open = false;
    std::string href;  // md4c frees the link detail after the callback
  } link_;             // the link being written
  HeadingWriter heading_;
  ParagraphWriter paragraph_;
  RawTags raw_;  // the raw HTML's open tags
  bool onlyTrusted_;
  bool spellReferences_;
  // References the sanitizer does not keep, and whether it reads them as
  // their characters.
  std::vector<std::pair<std::string, bool>> readings_;
};

}  // namespace

Verdict appendMarkdown(std::string& out, std::string_view markdown, Writing writing) {
  const size_t base = out.size();
  ParagraphRecorder recorder(markdown);
  Verdict first = Renderer(out, markdown, writing, &recorder, nullptr).run();
  if (writing.onlyTrusted && !first.trusted) return first;
  std::vector<ParagraphSource> paragraphs = std::move(recorder).take();
  std::vector<BlockBreak> breaks = blockBreaks(markdown, paragraphs);
  if (breaks.empty()) return first;
  std::vector<BreakMarker> markers;
  std::string source = withBreaks(markdown, breaks, markers);
  BreakFollower follower(markers);
  const size_t second = out.size();
  Verdict broken = Renderer(out, source, writing, nullptr, &follower).run();
  // A rendering stopped early cannot tell which of the two stands.
  if (writing.onlyTrusted && !broken.trusted) return broken;
  // Where md4c read a break otherwise, the first rendering stands.
  if (!follower.held()) {
    out.resize(second);
    return first;
  }
  out.erase(base, second - base);
  return broken;
}

Fragment renderMarkdown(std::string_view markdown, Writing writing) {
  Fragment fragment;
  Verdict verdict = appendMarkdown(fragment.html, markdown, writing);
  fragment.sanitized = verdict.sanitized;
  fragment.trusted = verdict.trusted;
  return fragment;
}

}  // namespace description
