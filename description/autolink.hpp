#pragma once

#include <string_view>
#include <utility>

namespace description {

// The next bare address (http://, https://, ftp://, file:// or mailto:, in
// any case, not inside a word) in text at or after from, as [begin, end);
// begin is npos when there is none. before is the character in front of text.
std::pair<size_t, size_t> findAddress(std::string_view text, size_t from, char before);

// Whether a link target is relative: empty, or beginning with "#", "/" (not
// "//"), "./" or "../". Links to other targets open in a new window.
bool isRelative(std::string_view href);

}  // namespace description
