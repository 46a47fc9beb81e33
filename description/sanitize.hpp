#pragma once

#include <string>
#include <string_view>

namespace description {

// Rebuilds a description fragment from an HTML5 parse, keeping only the
// elements and attributes of the allowlist (allowlist.hpp); text is
// re-escaped, so the result is well-formed whatever came in.
std::string sanitizeHTML(std::string_view fragment);

}  // namespace description
