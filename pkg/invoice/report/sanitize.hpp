#pragma once

#include <string>
#include <string_view>

namespace invoice::report {

// Rebuilds a description fragment from an HTML5 parse, keeping only the
// allowed elements and attributes; text is re-escaped, so the result is
// well-formed whatever came in.
std::string sanitizeHTML(std::string_view fragment);

// The allowlist's rules for attribute values, decoded. Our Markdown writer
// follows them too, so that what it writes comes out of sanitizeHTML as it
// went in.
// The href of a link: http, https, mailto or relative, not to another host.
bool hrefAllowed(std::string_view href);
// The src of an image: http, https or data:image/.
bool srcAllowed(std::string_view src);
// The class of code: "language-" and a name without blanks.
bool isLanguageClass(std::string_view value);

}  // namespace invoice::report
