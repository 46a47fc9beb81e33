#pragma once

#include <string>
#include <string_view>

namespace description {

// Rebuilds a description fragment from an HTML5 parse, keeping only the
// elements and attributes of the allowlist (allowlist.hpp); text is
// re-escaped, so the result is well-formed whatever came in.
std::string sanitizeHTML(std::string_view fragment);

// Whether the sanitizer reads a character reference ("&name;") in text as
// the characters it is written with, because the HTML parser knows no
// reference at its start, and so writes it with its "&" escaped. The
// parser's reading of a reference in text does not depend on what stands
// around it: a name it knows ends at the ";" at the latest.
bool readsAsCharacters(std::string_view reference);

}  // namespace description
