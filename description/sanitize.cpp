#include "description/sanitize.hpp"

#include <gumbo.h>

#include <array>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <vector>

#include "description/allowlist.hpp"
#include "description/chars.hpp"
#include "description/nesting.hpp"
#include "platform/htmlescape.hpp"
#include "platform/text.hpp"
#include "platform/utf8.hpp"

namespace description {

namespace {

// Chromium's limit of nested elements.
constexpr size_t kMaxNesting = 512;

// The allowlist's rule of each element gumbo knows, by its tag.
const ElementRule& Rule(GumboTag tag) {
  static const auto rules = [] {
    std::array<const ElementRule*, GUMBO_TAG_LAST + 1> all{};
    for (size_t t = 0; t < all.size(); ++t) {
      all[t] = &elementRule(gumbo_normalized_tagname(static_cast<GumboTag>(t)));
    }
    return all;
  }();
  return *rules[tag <= GUMBO_TAG_LAST ? tag : GUMBO_TAG_UNKNOWN];
}

bool IsVoid(GumboTag tag) {
  return tag == GUMBO_TAG_BR || tag == GUMBO_TAG_HR || tag == GUMBO_TAG_IMG ||
         tag == GUMBO_TAG_INPUT;
}

Treatment TreatmentOf(const GumboElement& element) {
  if (element.tag_namespace != GUMBO_NAMESPACE_HTML) return Treatment::drop;
  const ElementRule& r = Rule(element.tag);
  if (r.required.empty()) return r.treatment;
  const std::string name(r.required);
  const GumboAttribute* required = gumbo_get_attribute(&element.attributes, name.c_str());
  return treatment(r, required != nullptr ? required->value : nullptr);
}

// Appends decoded text escaped. Characters that a parser reads as another
// (controls, carriage returns, noncharacters) go as numeric references, which
// it reads as themselves, so that sanitizing the result changes nothing.
// Bytes that are no UTF-8 become U+FFFD (gumbo writes some for numeric
// references beyond its integers).
void AppendEscaped(std::string& out, std::string_view text) {
  if (readsAsWritten(text)) {
    platform::AppendEscapedHTML(out, text);
    return;
  }
  size_t plain = 0;
  for (size_t i = 0; i < text.size();) {
    const platform::Rune r = platform::DecodeRune(text.substr(i));
    const size_t size = r.size == 0 ? 1 : r.size;
    if (r.size == 0 || (r.value != 0 && !readsAsWritten(text.substr(i, size)))) {
      platform::AppendEscapedHTML(out, text.substr(plain, i - plain));
      if (r.size == 0) {
        out += "\xEF\xBF\xBD";
      } else {
        out += "&#";
        out += std::to_string(static_cast<uint32_t>(r.value));
        out += ';';
      }
      plain = i + size;
    }
    i += size;
  }
  platform::AppendEscapedHTML(out, text.substr(plain));
}

// Appends decoded text escaped. Where the source spelt characters as a
// reference that stands for exactly them, the reference is kept, so that
// markup written by our renderer comes out as it went in. The source piece
// of a text node may not match its text (gumbo joins text around dropped
// tags); from the first difference on, the decoded text is escaped.
void AppendText(std::string& out, std::string_view text, std::string_view source) {
  size_t i = 0;
  size_t j = 0;
  std::string expansion;
  while (i < text.size() && j < source.size()) {
    if (source[j] == '&') {
      size_t length = characterReference(source.substr(j), expansion);
      if (length > 0 && text.substr(i).starts_with(expansion)) {
        out.append(source.substr(j, length));
        i += expansion.size();
        j += length;
        continue;
      }
      if (text[i] != '&') break;
      out += "&amp;";
      ++i;
      ++j;
      continue;
    }
    size_t start = i;
    while (i < text.size() && j < source.size() && source[j] != '&' && source[j] == text[i]) {
      ++i;
      ++j;
    }
    if (i == start) break;
    AppendEscaped(out, text.substr(start, i - start));
  }
  AppendEscaped(out, text.substr(i));
}

std::string_view Piece(const GumboStringPiece& p) {
  return p.length == 0 ? std::string_view{} : std::string_view(p.data, p.length);
}

// The source of an attribute value without its quotes.
std::string_view Unquoted(const GumboAttribute& a) {
  std::string_view v = Piece(a.original_value);
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) {
    return v.substr(1, v.size() - 2);
  }
  return v;
}

void AppendStartTag(std::string& out, const GumboElement& element) {
  out += '<';
  out += gumbo_normalized_tagname(element.tag);
  for (unsigned i = 0; i < element.attributes.length; ++i) {
    const auto& a = *static_cast<const GumboAttribute*>(element.attributes.data[i]);
    std::string_view name = a.name;
    if (!Rule(element.tag).allows(name, a.value)) continue;
    out += ' ';
    out += name;
    if (name == "checked" || name == "disabled") continue;
    out += "=\"";
    AppendText(out, a.value, Unquoted(a));
    out += '"';
  }
  out += '>';
}

std::string Rebuild(const GumboNode& root) {
  static const char* const linkTag = gumbo_normalized_tagname(GUMBO_TAG_A);
  std::string out;
  struct Frame {
    const GumboVector* children;
    unsigned next;
    const char* endTag;  // null for an unwrapped element
  };
  // An explicit stack: hostile markup may nest deeper than the call stack.
  std::vector<Frame> stack{{&root.v.element.children, 0, nullptr}};
  size_t afterPre = std::string::npos;  // where the content of the last <pre> begins
  size_t openLinks = 0;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.children->length) {
      if (frame.endTag == linkTag) --openLinks;
      if (frame.endTag != nullptr) {
        out += "</";
        out += frame.endTag;
        out += '>';
      }
      stack.pop_back();
      continue;
    }
    const auto& node = *static_cast<const GumboNode*>(frame.children->data[frame.next++]);
    switch (node.type) {
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_WHITESPACE:
        // The parser drops a line feed right after <pre>; keep the one that follows.
        if (out.size() == afterPre && node.v.text.text[0] == '\n') out += '\n';
        AppendText(out, node.v.text.text, Piece(node.v.text.original_text));
        break;
      case GUMBO_NODE_CDATA:
        AppendEscaped(out, node.v.text.text);
        break;
      case GUMBO_NODE_ELEMENT: {
        const GumboElement& element = node.v.element;
        Treatment t = TreatmentOf(element);
        // The parser leaves a link in a link where its bounds on mending
        // misnested markup end; a browser reading that would not nest them.
        if (t == Treatment::keep && element.tag == GUMBO_TAG_A && openLinks > 0) {
          t = Treatment::unwrap;
        }
        switch (t) {
          case Treatment::drop:
            break;
          case Treatment::unwrap:
            stack.push_back({&element.children, 0, nullptr});
            break;
          case Treatment::keep:
            AppendStartTag(out, element);
            if (IsVoid(element.tag)) break;
            if (element.tag == GUMBO_TAG_PRE) afterPre = out.size();
            if (element.tag == GUMBO_TAG_A) ++openLinks;
            stack.push_back({&element.children, 0, gumbo_normalized_tagname(element.tag)});
            break;
        }
        break;
      }
      default:  // comments, templates, the document
        break;
    }
  }
  return out;
}

// The memory of one parse. Gumbo makes many small allocations and frees them
// one by one at the end; the small ones come from a few blocks and go with
// them. All of it is zeroed: gumbo 0.10 leaves the quirks mode of a
// fragment's document unset, and zero is the no-quirks mode that a fragment
// of our "<!doctype html>" document has.
class ParseMemory {
 public:
  ParseMemory() = default;
  ParseMemory(const ParseMemory&) = delete;
  ParseMemory& operator=(const ParseMemory&) = delete;
  ~ParseMemory() {
    for (std::byte* block : blocks_) std::free(block);
  }

  static void* allocate(void* self, size_t size) {
    return static_cast<ParseMemory*>(self)->get(size);
  }
  static void release(void*, void* p) {
    if (p == nullptr) return;
    auto* header = static_cast<std::byte*>(p) - kHeaderSize;
    if (std::to_integer<int>(*header) == kFromHeap) std::free(header);
  }

 private:
  // Each piece is preceded by a header whose first byte says where it came from.
  static constexpr size_t kHeaderSize = alignof(std::max_align_t);
  static constexpr int kFromHeap = 1;
  static constexpr size_t kBlockSize = 64 * 1024;
  static constexpr size_t kLargeSize = 4 * 1024;  // larger pieces come from the heap

  void* get(size_t size) {
    size = (size + kHeaderSize - 1) / kHeaderSize * kHeaderSize + kHeaderSize;
    if (size > kLargeSize) {
      auto* piece = static_cast<std::byte*>(std::calloc(1, size));
      if (piece == nullptr) return nullptr;
      *piece = std::byte{kFromHeap};
      return piece + kHeaderSize;
    }
    if (blocks_.empty() || used_ + size > kBlockSize) {
      auto* block = static_cast<std::byte*>(std::calloc(1, kBlockSize));
      if (block == nullptr) return nullptr;
      blocks_.push_back(block);
      used_ = 0;
    }
    std::byte* piece = blocks_.back() + used_;
    used_ += size;
    return piece + kHeaderSize;
  }

  std::vector<std::byte*> blocks_;
  size_t used_ = 0;  // of the last block
};

}  // namespace

namespace {

constexpr int kMaxPasses = 4;

std::string SanitizeOnce(std::string_view fragment) {
  if (fragment.empty()) return {};
  // Browsers keep no deeper nesting, and the parser's cost grows with its square.
  const std::string html = boundNesting(fragment, kMaxNesting);
  ParseMemory memory;
  GumboOptions options = kGumboDefaultOptions;
  options.allocator = ParseMemory::allocate;
  options.deallocator = ParseMemory::release;
  options.userdata = &memory;
  options.fragment_context = GUMBO_TAG_DIV;
  options.max_errors = 0;
  auto destroy = [&options](GumboOutput* output) { gumbo_destroy_output(&options, output); };
  std::unique_ptr<GumboOutput, decltype(destroy)> output(
      gumbo_parse_with_options(&options, html.data(), html.size()), destroy);
  if (!output || output->root == nullptr) return {};
  return Rebuild(*output->root);
}

}  // namespace

bool readsAsCharacters(std::string_view reference) {
  if (!reference.starts_with('&') || !reference.ends_with(';')) return false;
  std::string literal = "&amp;";
  literal += reference.substr(1);
  return sanitizeHTML(reference) == literal;
}

std::string sanitizeHTML(std::string_view fragment) {
  std::string html = SanitizeOnce(fragment);
  // What sanitizing changed may not read back as the tree it was written
  // from: content of an unwrapped element or out of a table may stand where
  // the parser nests it otherwise (a heading right in a heading), and the
  // parser's bounds on mending misnested markup may leave a link in a link.
  // Passes over the result give the tree a browser builds, which sanitizing
  // leaves as it is.
  if (html == fragment) return html;
  for (int pass = 1; pass < kMaxPasses; ++pass) {
    std::string again = SanitizeOnce(html);
    if (again == html) break;
    html = std::move(again);
  }
  return html;
}

}  // namespace description
