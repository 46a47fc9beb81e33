#pragma once

#include <string_view>

namespace description {

// The allowlist of description markup, read by the sanitizer, which rebuilds
// raw HTML from it, and by the Markdown writer, which follows it for the
// markup it writes itself (see Output for how the two agree).

enum class Treatment {
  keep,    // the element with its allowed attributes
  unwrap,  // its content without the element
  drop,    // neither
};

// The rule for one element.
struct ElementRule {
  Treatment treatment;
  // Whether an attribute with the decoded value stays on a kept element.
  bool (*allows)(std::string_view name, std::string_view value);
  // An attribute the element must carry with a value it allows (empty: none),
  // and what happens to it otherwise.
  std::string_view required;
  Treatment withoutRequired;
};

// The rule of an HTML element by its lower-case tag name. Elements that are
// not listed are harmless wrappers: unwrapped.
const ElementRule& elementRule(std::string_view tag);

// What the rule does with an element whose required attribute has the
// decoded value, or is missing (nullptr).
Treatment treatment(const ElementRule& rule, const char* required);

// Attribute values, decoded:
// the href of a link: http, https, mailto or relative, not to another host;
bool hrefAllowed(std::string_view href);
// the src of an image: http, https or data:image/;
bool srcAllowed(std::string_view src);
// the class of code: "language-" and a name without blanks.
bool isLanguageClass(std::string_view value);

}  // namespace description
