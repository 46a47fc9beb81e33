#pragma once

#include <string>
#include <string_view>

namespace platform {

// The shortest path naming the same file by lexical rules alone: repeated
// slashes and "." elements dropped, ".." resolved against the element before
// it (at the root it is dropped), no trailing slash; "." for an empty result.
std::string CleanPath(std::string_view path);

}  // namespace platform
