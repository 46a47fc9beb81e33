/*
 * Cleans a path in one pass from left to right, building the result element by element without
 * touching the file system.
 */
#include "platform/path.hpp"

namespace platform {

std::string CleanPath(std::string_view path) {
  if (path.empty()) return ".";
  const bool rooted = path.front() == '/';
  std::string out = rooted ? "/" : "";
  size_t floor = out.size();  // ".." does not go back past this point
  size_t r = 0;
  while (r < path.size()) {
    const std::string_view rest = path.substr(r);
    if (rest.front() == '/') {
      ++r;
    } else if (rest == "." || rest.starts_with("./")) {
      // Only the dot is consumed; a slash after it is skipped on the next turn.
      ++r;
    } else if (rest == ".." || rest.starts_with("../")) {
      r += 2;
      if (out.size() > floor) {
        const size_t slash = out.rfind('/');
        // Cuts off the last element: "/a/b" becomes "/a", while "/a" is cut to the floor and keeps
        // its root slash.
        out.resize(slash == std::string::npos || slash < floor ? floor : slash);
      } else if (!rooted) {
        if (!out.empty()) out += '/';
        out += "..";
        // Raising the floor keeps a later ".." from removing this one, so "../.." stays whole.
        floor = out.size();
      }
    } else {
      if (out.size() != (rooted ? 1 : 0)) out += '/';
      const size_t end = path.find('/', r);
      out += path.substr(r, end == std::string_view::npos ? std::string_view::npos : end - r);
      r = end == std::string_view::npos ? path.size() : end;
    }
  }
  return out.empty() ? "." : out;
}

}  // namespace platform
