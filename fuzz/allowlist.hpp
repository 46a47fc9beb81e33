/*
 * Parses finished HTML with gumbo and aborts through FUZZ_CHECK at the first element or attribute
 * that breaks the rules written out here. CheckAllowlisted walks the tree and hands the attributes
 * of each element it visits to CheckAttribute, which reduces URLs to the form a browser would act
 * on before it judges their scheme. The rules are spelled out separately from the sanitizer's own
 * tables, so a change to what the sanitizer permits needs a matching change here.
 */
#pragma once

#include <gumbo.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.hpp"

namespace fuzz {

namespace detail {

// Changes ASCII letters only and ignores the locale; other bytes pass through as they are.
inline char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string Lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Lower(c);
  return out;
}

// What a browser takes a URL attribute to be: without tabs and line feeds,
// without the controls and blanks around it.
inline std::string BrowserURL(std::string_view value) {
  std::string url;
  for (char c : value) {
    // These characters go wherever they stand, so "java\tscript:" with a real tab is judged as
    // "javascript:".
    if (c != '\t' && c != '\n' && c != '\r') url += c;
  }
  // The trimming compares unsigned bytes; as signed chars, UTF-8 bytes from 0x80 up would be
  // negative and count as blanks.
  size_t begin = 0, end = url.size();
  while (begin < end && static_cast<unsigned char>(url[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(url[end - 1]) <= 0x20) --end;
  return url.substr(begin, end - begin);
}

// The scheme of a URL, lowered; empty for a relative one.
inline std::string Scheme(std::string_view url) {
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  const size_t colon = url.find(':');
  // A scheme needs a colon with a letter at the front: ":x" and "1a:x" are both relative.
  if (colon == url.npos || colon == 0 || !alpha(url[0])) return {};
  for (char c : url.substr(0, colon)) {
    // Another character before the colon makes the URL relative, as the slash does in "a/b:c".
    if (!alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return {};
  }
  return Lowered(url.substr(0, colon));
}

inline void CheckAttribute(const GumboElement& element, const GumboAttribute& a) {
  // Names and schemes are compared in lower case, so spelling a name "OnClick" does not get it
  // past the checks.
  const std::string name = Lowered(a.name);
  const std::string_view value = a.value;
  FUZZ_CHECK(!name.starts_with("on"));
  FUZZ_CHECK(name != "style");
  static constexpr std::string_view allowed[] = {"id",    "href",    "target",   "src",     "alt",
                                                 "title", "align",   "colspan",  "rowspan", "class",
                                                 "type",  "checked", "disabled", "start"};
  FUZZ_CHECK(std::find(std::begin(allowed), std::end(allowed), name) != std::end(allowed));
  if (name == "href") {
    const std::string url = BrowserURL(value);
    const std::string scheme = Scheme(url);
    FUZZ_CHECK(scheme.empty() || scheme == "http" || scheme == "https" || scheme == "mailto");
    // Relative, but not to another host.
    auto slash = [](char c) { return c == '/' || c == '\\'; };
    // Browsers read a backslash as a slash here, so "/\host" names another host just as "//host"
    // does.
    FUZZ_CHECK(!(url.size() >= 2 && slash(url[0]) && slash(url[1])));
  }
  if (name == "src") {
    const std::string url = BrowserURL(value);
    const std::string scheme = Scheme(url);
    // Scheme would return just "data", which says nothing of the media type, so the start of the
    // whole URL is compared. A relative src fails, having no scheme.
    FUZZ_CHECK(scheme == "http" || scheme == "https" || Lowered(url).starts_with("data:image/"));
  }
  if (name == "class") {
    if (element.tag == GUMBO_TAG_CODE) {
      // "language-" is nine characters long, so a longer value has a name after it; the ban on
      // white space keeps it to a single class.
      FUZZ_CHECK(value.starts_with("language-") && value.size() > 9 &&
                 value.find_first_of(" \t\n\f\r") == value.npos);
    } else {
      FUZZ_CHECK(element.tag == GUMBO_TAG_SPAN &&
                 (value == "math inline" || value == "math display"));
    }
  }
  if (element.tag == GUMBO_TAG_INPUT && name == "type") FUZZ_CHECK(Lowered(value) == "checkbox");
}

}  // namespace detail

// Parses an HTML fragment as a browser does (inside a div) and checks that it
// holds only what the description allowlist lets through: HTML elements, none
// of them active, attributes of the allowlist, links and images to allowed
// schemes, only the allowed classes.
inline void CheckAllowlisted(std::string_view html) {
  GumboOptions options = kGumboDefaultOptions;
  options.fragment_context = GUMBO_TAG_DIV;
  GumboOutput* output = gumbo_parse_with_options(&options, html.data(), html.size());
  FUZZ_CHECK(output != nullptr);
  // An explicit stack instead of recursion, so deeply nested input cannot exhaust the call stack.
  std::vector<const GumboNode*> stack = {output->root};
  while (!stack.empty()) {
    const GumboNode* node = stack.back();
    stack.pop_back();
    if (node->type != GUMBO_NODE_ELEMENT) continue;
    const GumboElement& element = node->v.element;
    // The root is an element the parser adds itself, so it is not judged, but its children are
    // still visited.
    if (node != output->root) {
      // Elements inside svg or math belong to other namespaces and fail here, whatever their tag.
      FUZZ_CHECK(element.tag_namespace == GUMBO_NAMESPACE_HTML);
      for (GumboTag active : {GUMBO_TAG_SCRIPT, GUMBO_TAG_STYLE, GUMBO_TAG_IFRAME, GUMBO_TAG_OBJECT,
                              GUMBO_TAG_EMBED, GUMBO_TAG_BASE, GUMBO_TAG_LINK, GUMBO_TAG_META,
                              GUMBO_TAG_FORM, GUMBO_TAG_TEMPLATE, GUMBO_TAG_UNKNOWN}) {
        FUZZ_CHECK(element.tag != active);
      }
      if (element.tag == GUMBO_TAG_INPUT) {
        // An input without a type is a text field. CheckAttribute sees only attributes that exist,
        // so the absence has to be caught here.
        FUZZ_CHECK(gumbo_get_attribute(&element.attributes, "type") != nullptr);
      }
      for (unsigned i = 0; i < element.attributes.length; ++i) {
        detail::CheckAttribute(element,
                               *static_cast<const GumboAttribute*>(element.attributes.data[i]));
      }
    }
    for (unsigned i = 0; i < element.children.length; ++i) {
      stack.push_back(static_cast<const GumboNode*>(element.children.data[i]));
    }
  }
  // The nodes and attribute strings belong to output, so nothing taken from the tree may be used
  // after this.
  gumbo_destroy_output(&options, output);
}

}  // namespace fuzz
