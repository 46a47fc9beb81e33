/*
 * Decides which HTML elements and attributes of a report stay, from a sorted table of rules by
 * tag. elementRule looks up the rule, treatment settles the fate of one element given the value of
 * its required attribute, and the rule's allows function judges each attribute by name and value.
 * Link and image rules rest on hrefAllowed and srcAllowed, which share cleanURL and scheme. The
 * functions keep no state and only answer questions; they change no markup themselves.
 */
#include "pkg/invoice/report/allowlist.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "pkg/invoice/report/chars.hpp"
#include "platform/text.hpp"

namespace invoice::report {

namespace {

bool none(std::string_view, std::string_view) { return false; }

bool heading(std::string_view name, std::string_view) { return name == "id"; }

bool link(std::string_view name, std::string_view value) {
  return (name == "href" && hrefAllowed(value)) || name == "target";
}

bool image(std::string_view name, std::string_view value) {
  return (name == "src" && srcAllowed(value)) || name == "alt" || name == "title";
}

bool cell(std::string_view name, std::string_view) {
  return name == "align" || name == "colspan" || name == "rowspan";
}

bool code(std::string_view name, std::string_view value) {
  return name == "class" && isLanguageClass(value);
}

bool span(std::string_view name, std::string_view value) {
  return name == "class" && (value == "math inline" || value == "math display");
}

// The type is compared without regard to case, while checked and disabled pass with whatever value
// they have.
bool checkbox(std::string_view name, std::string_view value) {
  return (name == "type" && platform::EqualFoldASCII(value, "checkbox")) || name == "checked" ||
         name == "disabled";
}

bool orderedList(std::string_view name, std::string_view) { return name == "start"; }

struct Entry {
  std::string_view tag;
  ElementRule rule;
};

// With no required attribute, treatment returns the first field at once, so the last one is not
// consulted in this rule or in the dropped and unwrapped ones.
constexpr ElementRule kept{Treatment::keep, none, {}, Treatment::keep};
constexpr ElementRule dropped{Treatment::drop, none, {}, Treatment::drop};

// Sorted by tag. Active content, document machinery, controls and hidden
// fallbacks go with everything inside them.
constexpr auto entries = std::to_array<Entry>({
    {"a", {Treatment::keep, link, "href", Treatment::unwrap}},
    {"applet", dropped},
    {"area", dropped},
    {"audio", dropped},
    {"b", kept},
    {"base", dropped},
    {"bgsound", dropped},
    {"blockquote", kept},
    {"br", kept},
    {"button", dropped},
    {"canvas", dropped},
    {"caption", kept},
    {"code", {Treatment::keep, code, {}, Treatment::keep}},
    {"datalist", dropped},
    {"dd", kept},
    {"del", kept},
    {"details", kept},
    {"div", kept},
    {"dl", kept},
    {"dt", kept},
    {"em", kept},
    {"embed", dropped},
    {"figcaption", kept},
    {"figure", kept},
    {"frame", dropped},
    {"frameset", dropped},
    {"h1", {Treatment::keep, heading, {}, Treatment::keep}},
    {"h2", {Treatment::keep, heading, {}, Treatment::keep}},
    {"h3", {Treatment::keep, heading, {}, Treatment::keep}},
    {"h4", {Treatment::keep, heading, {}, Treatment::keep}},
    {"h5", {Treatment::keep, heading, {}, Treatment::keep}},
    {"h6", {Treatment::keep, heading, {}, Treatment::keep}},
    {"head", dropped},
    {"hr", kept},
    {"i", kept},
    {"iframe", dropped},
    {"img", {Treatment::keep, image, "src", Treatment::drop}},
    {"input", {Treatment::keep, checkbox, "type", Treatment::drop}},
    {"ins", kept},
    {"isindex", dropped},
    {"kbd", kept},
    {"keygen", dropped},
    {"li", kept},
    {"link", dropped},
    {"map", dropped},
    {"mark", kept},
    {"math", dropped},
    {"meta", dropped},
    {"noembed", dropped},
    {"noframes", dropped},
    {"noscript", dropped},
    {"object", dropped},
    {"ol", {Treatment::keep, orderedList, {}, Treatment::keep}},
    {"optgroup", dropped},
    {"option", dropped},
    {"p", kept},
    {"param", dropped},
    {"pre", kept},
    {"s", kept},
    {"samp", kept},
    {"script", dropped},
    {"select", dropped},
    {"small", kept},
    {"source", dropped},
    {"span", {Treatment::keep, span, {}, Treatment::keep}},
    {"strong", kept},
    {"style", dropped},
    {"sub", kept},
    {"summary", kept},
    {"sup", kept},
    {"svg", dropped},
    {"table", kept},
    {"tbody", kept},
    {"td", {Treatment::keep, cell, {}, Treatment::keep}},
    {"template", dropped},
    {"textarea", dropped},
    {"tfoot", kept},
    {"th", {Treatment::keep, cell, {}, Treatment::keep}},
    {"thead", kept},
    {"title", dropped},
    {"tr", kept},
    {"track", dropped},
    {"u", kept},
    {"ul", kept},
    {"var", kept},
    {"video", dropped},
});

// elementRule searches by halves, which could miss tags in an unsorted table; a new entry in the
// wrong place stops the build here.
static_assert(std::ranges::is_sorted(entries, {}, &Entry::tag));

constexpr ElementRule unwrapped{Treatment::unwrap, none, {}, Treatment::unwrap};

// A URL as a browser reads it: without tabs and line feeds, and without the
// control characters and blanks around it.
std::string cleanURL(std::string_view url) {
  std::string clean;
  clean.reserve(url.size());
  // Removed throughout, not just at the ends: "java\tscript:x" has to come out as "javascript:x"
  // so that scheme sees the real name.
  for (char c : url) {
    if (c != '\t' && c != '\n' && c != '\r') clean += c;
  }
  // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8 text at
  // either end would be trimmed as blanks.
  size_t begin = 0;
  while (begin < clean.size() && static_cast<unsigned char>(clean[begin]) <= 0x20) ++begin;
  size_t end = clean.size();
  while (end > begin && static_cast<unsigned char>(clean[end - 1]) <= 0x20) --end;
  return clean.substr(begin, end - begin);
}

// The scheme of a URL, lowered; empty for a relative one.
std::string scheme(std::string_view url) {
  auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  for (size_t i = 0; i < url.size(); ++i) {
    char c = url[i];
    if (c == ':') {
      std::string name;
      // A colon with no valid scheme name before it, as in ":x" or "1a:x", gives the empty result,
      // which hrefAllowed takes as relative and srcAllowed refuses.
      if (i == 0 || !isAlpha(url[0])) return name;
      for (size_t j = 0; j < i; ++j) {
        char d = url[j];
        bool valid = isAlpha(d) || (d >= '0' && d <= '9') || d == '+' || d == '-' || d == '.';
        if (!valid) return {};
        name += lower(d);
      }
      return name;
    }
    // A colon after one of these belongs to the path, query or fragment: "a/b:c" is relative and
    // has no scheme.
    if (c == '/' || c == '?' || c == '#') break;
  }
  return {};
}

}  // namespace

// Tags are compared byte for byte, so they must come in lower case to match. A tag not in the
// table is unwrapped. The reference points to static data and stays valid.
const ElementRule& elementRule(std::string_view tag) {
  auto found = std::ranges::lower_bound(entries, tag, {}, &Entry::tag);
  return found != entries.end() && found->tag == tag ? found->rule : unwrapped;
}

// A null required means that the element lacks the attribute, and counts the same as a value the
// rule refuses. An "a" with href "javascript:x" is therefore unwrapped, an "img" without src is
// dropped, and an "input" stays only if its type is checkbox.
Treatment treatment(const ElementRule& rule, const char* required) {
  if (rule.treatment != Treatment::keep || rule.required.empty()) return rule.treatment;
  return required != nullptr && rule.allows(rule.required, required) ? Treatment::keep
                                                                     : rule.withoutRequired;
}

bool hrefAllowed(std::string_view href) {
  std::string url = cleanURL(href);
  // "//host" and its backslash spellings leave for another host.
  auto slash = [](char c) { return c == '/' || c == '\\'; };
  // Has to come before the scheme test, since "//host/x" has no scheme and would pass below as
  // relative.
  if (url.size() >= 2 && slash(url[0]) && slash(url[1])) return false;
  std::string s = scheme(url);
  return s.empty() || s == "http" || s == "https" || s == "mailto";
}

bool srcAllowed(std::string_view src) {
  std::string url = cleanURL(src);
  std::string s = scheme(url);
  // Unlike links, images need an absolute URL: a relative src has an empty scheme and fails. The
  // prefix "data:image/" is 11 characters long, and substr merely returns less for a shorter URL.
  return s == "http" || s == "https" || platform::EqualFoldASCII(url.substr(0, 11), "data:image/");
}

// The prefix has 9 characters, so a longer value names some language. Blanks are refused because
// they would separate further classes: "language-go" passes, "language-go x" does not.
bool isLanguageClass(std::string_view value) {
  return value.starts_with("language-") && value.size() > 9 &&
         value.find_first_of(" \t\n\f\r") == std::string_view::npos;
}

}  // namespace invoice::report
