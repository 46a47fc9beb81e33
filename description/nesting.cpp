#include "description/nesting.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "platform/ascii.hpp"

namespace description {

namespace {

constexpr size_t kUnknown = std::string_view::npos;
// Tags with more attributes are left out: the parser compares each
// attribute with those before it.
constexpr size_t kMaxAttributes = 64;

template <size_t n>
bool Among(std::string_view name, const std::array<std::string_view, n>& names) {
  return std::ranges::find(names, name) != names.end();
}

constexpr std::array<std::string_view, 19> kVoidElements = {
    "area",  "base",   "basefont", "bgsound", "br",    "col",    "embed", "frame", "hr",   "img",
    "input", "keygen", "link",     "meta",    "param", "source", "track", "wbr",   "image"};

// Elements whose text runs to their end tag, without tags in it.
constexpr std::array<std::string_view, 9> kRawTextElements = {
    "script", "style", "xmp", "iframe", "noembed", "noframes", "noscript", "textarea", "title"};

// Elements that another start tag of their kind, or the end of their
// parent, closes.
constexpr std::array<std::string_view, 17> kImpliedEnd = {
    "p",  "li", "dd", "dt", "option", "optgroup", "rb",    "rt",      "rtc",
    "rp", "td", "th", "tr", "tbody",  "thead",    "tfoot", "colgroup"};

// Of the elements above, those that close each other: a td closes a th too.
bool SameKind(std::string_view open, std::string_view start) {
  auto kind = [](std::string_view name) -> std::string_view {
    if (name == "th") return "td";
    if (name == "dt") return "dd";
    if (name == "rb" || name == "rt" || name == "rtc") return "rp";
    if (name == "thead" || name == "tfoot") return "tbody";
    return name;
  };
  return kind(open) == kind(start);
}

// Where the tag beginning at i (at "<") ends, after its ">"; npos when
// the text ends first. Quoted attribute values may hold ">". attributes
// receives about the number of attributes: the words after the name.
size_t TagEnd(std::string_view html, size_t i, size_t& attributes) {
  attributes = 0;
  for (++i; i < html.size(); ++i) {
    char c = html[i];
    if (c == '>') return i + 1;
    if (platform::IsASCIISpace(c) && i + 1 < html.size() && !platform::IsASCIISpace(html[i + 1]))
      ++attributes;
    if (c != '=') continue;
    size_t v = i + 1;
    while (v < html.size() && platform::IsASCIISpace(html[v])) ++v;
    if (v < html.size() && (html[v] == '"' || html[v] == '\'')) {
      size_t close = html.find(html[v], v + 1);
      if (close == kUnknown) return kUnknown;
      i = close;
    } else {
      i = v - 1;
    }
  }
  return kUnknown;
}

// The lowered name of the tag whose name begins at i.
std::string TagName(std::string_view html, size_t i) {
  std::string name;
  for (; i < html.size() && !platform::IsASCIISpace(html[i]) && html[i] != '/' && html[i] != '>';
       ++i) {
    name += platform::ToLower(html[i]);
  }
  return name;
}

// Where the raw text of an element named name, beginning at i, ends: at its
// end tag, or the end of the text.
size_t RawTextEnd(std::string_view html, size_t i, std::string_view name) {
  for (size_t at = html.find("</", i); at != kUnknown; at = html.find("</", at + 2)) {
    size_t after = at + 2 + name.size();
    if (after > html.size()) break;
    bool same = true;
    for (size_t k = 0; k < name.size(); ++k)
      same = same && platform::ToLower(html[at + 2 + k]) == name[k];
    if (same && (after == html.size() || platform::IsASCIISpace(html[after]) ||
                 html[after] == '/' || html[after] == '>')) {
      return at;
    }
  }
  return html.size();
}

}  // namespace

std::string boundNesting(std::string_view html, size_t maxDepth) {
  std::string out;
  out.reserve(html.size());
  std::vector<std::string> open;
  std::map<std::string, size_t, std::less<>> dropped;  // start tags left out, by name
  size_t foreign = 0;  // open svg and math elements, where "/>" closes
  size_t copied = 0;
  size_t i = html.find('<');
  auto leaveOut = [&](size_t begin, size_t end) {
    out.append(html.substr(copied, begin - copied));
    copied = end;
  };
  while (i != kUnknown && i + 1 < html.size()) {
    char next = html[i + 1];
    bool endTag = next == '/' && i + 2 < html.size() && platform::IsLetter(html[i + 2]);
    bool startTag = platform::IsLetter(next);
    size_t attributes = 0;
    size_t end = i + 1;  // after a "<" that begins no markup
    if (html.substr(i, 4) == "<!--") {
      // "<!-->" and "<!--->" are whole comments too.
      size_t close = html.find("-->", i + 2);
      end = close == kUnknown ? kUnknown : close + 3;
      if (html.substr(i, 5) == "<!-->") end = i + 5;
      if (html.substr(i, 6) == "<!--->") end = i + 6;
    } else if (next == '!' || next == '?') {
      size_t close = html.find('>', i + 2);
      end = close == kUnknown ? kUnknown : close + 1;
    } else if (endTag || startTag) {
      end = TagEnd(html, i, attributes);
    }
    if (end == kUnknown) {
      // A tag or comment open at the end of the text is no markup.
      leaveOut(i, html.size());
      break;
    }
    if ((endTag || startTag) && attributes > kMaxAttributes) {
      leaveOut(i, end);
    } else if (endTag) {
      std::string name = TagName(html, i + 2);
      auto d = dropped.find(name);
      if (d != dropped.end() && d->second > 0) {
        --d->second;
        leaveOut(i, end);
      } else {
        // Closes the element of its name above those with implied end tags.
        size_t k = open.size();
        while (k > 0 && open[k - 1] != name && Among(open[k - 1], kImpliedEnd)) --k;
        if (k > 0 && open[k - 1] == name) {
          for (size_t j = k - 1; j < open.size(); ++j) {
            if (open[j] == "svg" || open[j] == "math") --foreign;
          }
          open.resize(k - 1);
        }
      }
    } else if (startTag) {
      std::string name = TagName(html, i + 1);
      bool selfClosing = foreign > 0 && html[end - 2] == '/';
      if (!Among(name, kVoidElements) && !selfClosing) {
        if (!open.empty() && Among(name, kImpliedEnd) && SameKind(open.back(), name)) {
          open.pop_back();
        }
        if (open.size() >= maxDepth && Among(name, kRawTextElements)) {
          // Its text would read as markup: it goes with the element.
          end = RawTextEnd(html, end, name);
          leaveOut(i, end);
        } else if (open.size() >= maxDepth) {
          ++dropped[name];
          leaveOut(i, end);
        } else {
          open.push_back(name);
          if (name == "svg" || name == "math") ++foreign;
          if (Among(name, kRawTextElements)) end = RawTextEnd(html, end, name);
        }
      }
    }
    i = html.find('<', end);
  }
  out.append(html.substr(copied));
  return out;
}

}  // namespace description
