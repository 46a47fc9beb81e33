#include "description/allowlist.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "platform/ascii.hpp"
#include "platform/text.hpp"

namespace description {

namespace {

bool None(std::string_view, std::string_view) { return false; }

bool Heading(std::string_view name, std::string_view) { return name == "id"; }

bool Link(std::string_view name, std::string_view value) {
  return (name == "href" && hrefAllowed(value)) || name == "target";
}

bool Image(std::string_view name, std::string_view value) {
  return (name == "src" && srcAllowed(value)) || name == "alt" || name == "title";
}

bool Cell(std::string_view name, std::string_view) {
  return name == "align" || name == "colspan" || name == "rowspan";
}

bool Code(std::string_view name, std::string_view value) {
  return name == "class" && isLanguageClass(value);
}

bool Span(std::string_view name, std::string_view value) {
  return name == "class" && (value == "math inline" || value == "math display");
}

bool Checkbox(std::string_view name, std::string_view value) {
  return (name == "type" && platform::EqualFoldASCII(value, "checkbox")) || name == "checked" ||
         name == "disabled";
}

bool OrderedList(std::string_view name, std::string_view) { return name == "start"; }

struct Entry {
  std::string_view tag;
  ElementRule rule;
};

constexpr ElementRule kEpt{Treatment::keep, None, {}, Treatment::keep};
constexpr ElementRule kDropped{Treatment::drop, None, {}, Treatment::drop};

// Sorted by tag. Active content, document machinery, controls and hidden
// fallbacks go with everything inside them.
constexpr auto kEntries = std::to_array<Entry>({
    {"a", {Treatment::keep, Link, "href", Treatment::unwrap}},
    {"applet", kDropped},
    {"area", kDropped},
    {"audio", kDropped},
    {"b", kEpt},
    {"base", kDropped},
    {"bgsound", kDropped},
    {"blockquote", kEpt},
    {"br", kEpt},
    {"button", kDropped},
    {"canvas", kDropped},
    {"caption", kEpt},
    {"code", {Treatment::keep, Code, {}, Treatment::keep}},
    {"datalist", kDropped},
    {"dd", kEpt},
    {"del", kEpt},
    {"details", kEpt},
    {"div", kEpt},
    {"dl", kEpt},
    {"dt", kEpt},
    {"em", kEpt},
    {"embed", kDropped},
    {"figcaption", kEpt},
    {"figure", kEpt},
    {"frame", kDropped},
    {"frameset", kDropped},
    {"h1", {Treatment::keep, Heading, {}, Treatment::keep}},
    {"h2", {Treatment::keep, Heading, {}, Treatment::keep}},
    {"h3", {Treatment::keep, Heading, {}, Treatment::keep}},
    {"h4", {Treatment::keep, Heading, {}, Treatment::keep}},
    {"h5", {Treatment::keep, Heading, {}, Treatment::keep}},
    {"h6", {Treatment::keep, Heading, {}, Treatment::keep}},
    {"head", kDropped},
    {"hr", kEpt},
    {"i", kEpt},
    {"iframe", kDropped},
    {"img", {Treatment::keep, Image, "src", Treatment::drop}},
    {"input", {Treatment::keep, Checkbox, "type", Treatment::drop}},
    {"ins", kEpt},
    {"isindex", kDropped},
    {"kbd", kEpt},
    {"keygen", kDropped},
    {"li", kEpt},
    {"link", kDropped},
    {"map", kDropped},
    {"mark", kEpt},
    {"math", kDropped},
    {"meta", kDropped},
    {"noembed", kDropped},
    {"noframes", kDropped},
    {"noscript", kDropped},
    {"object", kDropped},
    {"ol", {Treatment::keep, OrderedList, {}, Treatment::keep}},
    {"optgroup", kDropped},
    {"option", kDropped},
    {"p", kEpt},
    {"param", kDropped},
    {"pre", kEpt},
    {"s", kEpt},
    {"samp", kEpt},
    {"script", kDropped},
    {"select", kDropped},
    {"small", kEpt},
    {"source", kDropped},
    {"span", {Treatment::keep, Span, {}, Treatment::keep}},
    {"strong", kEpt},
    {"style", kDropped},
    {"sub", kEpt},
    {"summary", kEpt},
    {"sup", kEpt},
    {"svg", kDropped},
    {"table", kEpt},
    {"tbody", kEpt},
    {"td", {Treatment::keep, Cell, {}, Treatment::keep}},
    {"template", kDropped},
    {"textarea", kDropped},
    {"tfoot", kEpt},
    {"th", {Treatment::keep, Cell, {}, Treatment::keep}},
    {"thead", kEpt},
    {"title", kDropped},
    {"tr", kEpt},
    {"track", kDropped},
    {"u", kEpt},
    {"ul", kEpt},
    {"var", kEpt},
    {"video", kDropped},
});

static_assert(std::ranges::is_sorted(kEntries, {}, &Entry::tag));

constexpr ElementRule kUnwrapped{Treatment::unwrap, None, {}, Treatment::unwrap};

// A URL as a browser reads it: without tabs and line feeds, and without the
// control characters and blanks around it. The URL itself when it has no
// tabs or line feeds, else a copy in buffer.
std::string_view CleanURL(std::string_view url, std::string& buffer) {
  const auto removed = [](char c) { return c == '\t' || c == '\n' || c == '\r'; };
  // Not find_first_of, which looks each byte up in the set with a call.
  if (std::ranges::any_of(url, removed)) {
    buffer.clear();
    for (char c : url) {
      if (!removed(c)) buffer += c;
    }
    url = buffer;
  }
  size_t begin = 0;
  while (begin < url.size() && static_cast<unsigned char>(url[begin]) <= 0x20) ++begin;
  size_t end = url.size();
  while (end > begin && static_cast<unsigned char>(url[end - 1]) <= 0x20) --end;
  return url.substr(begin, end - begin);
}

// The scheme of a URL as written; empty for a relative one.
std::string_view Scheme(std::string_view url) {
  for (size_t i = 0; i < url.size(); ++i) {
    char c = url[i];
    if (c == ':') {
      if (i == 0 || !platform::IsLetter(url[0])) return {};
      for (size_t j = 0; j < i; ++j) {
        char d = url[j];
        bool valid = platform::IsAlnum(d) || d == '+' || d == '-' || d == '.';
        if (!valid) return {};
      }
      return url.substr(0, i);
    }
    if (c == '/' || c == '?' || c == '#') break;
  }
  return {};
}

}  // namespace

const ElementRule& elementRule(std::string_view tag) {
  auto found = std::ranges::lower_bound(kEntries, tag, {}, &Entry::tag);
  return found != kEntries.end() && found->tag == tag ? found->rule : kUnwrapped;
}

Treatment treatment(const ElementRule& rule, const char* required) {
  if (rule.treatment != Treatment::keep || rule.required.empty()) return rule.treatment;
  return required != nullptr && rule.allows(rule.required, required) ? Treatment::keep
                                                                     : rule.withoutRequired;
}

bool hrefAllowed(std::string_view href) {
  std::string buffer;
  std::string_view url = CleanURL(href, buffer);
  // "//host" and its backslash spellings leave for another host.
  auto slash = [](char c) { return c == '/' || c == '\\'; };
  if (url.size() >= 2 && slash(url[0]) && slash(url[1])) return false;
  std::string_view s = Scheme(url);
  return s.empty() || platform::EqualFoldASCII(s, "http") || platform::EqualFoldASCII(s, "https") ||
         platform::EqualFoldASCII(s, "mailto");
}

bool srcAllowed(std::string_view src) {
  std::string buffer;
  std::string_view url = CleanURL(src, buffer);
  std::string_view s = Scheme(url);
  return platform::EqualFoldASCII(s, "http") || platform::EqualFoldASCII(s, "https") ||
         platform::EqualFoldASCII(url.substr(0, 11), "data:image/");
}

bool isLanguageClass(std::string_view value) {
  return value.starts_with("language-") && value.size() > 9 &&
         value.find_first_of(" \t\n\f\r") == std::string_view::npos;
}

}  // namespace description
