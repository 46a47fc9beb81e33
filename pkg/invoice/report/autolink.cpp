/*
 * Finds bare web, file and mail addresses in running text and classifies link targets as relative
 * or not. The search jumps from colon to colon and compares the characters around each with the
 * known schemes, so text without a colon costs one scan. Results are byte offsets into the given
 * text, end exclusive, or a pair of npos.
 */
#include "pkg/invoice/report/autolink.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "pkg/invoice/report/chars.hpp"
#include "platform/text.hpp"

namespace invoice::report {

namespace {

constexpr size_t unknown = std::string_view::npos;

constexpr std::array<std::string_view, 5> addressSchemes = {"http://", "https://", "ftp://",
                                                            "file://", "mailto:"};

}  // namespace

std::pair<size_t, size_t> findAddress(std::string_view text, size_t from, char before) {
  for (size_t colon = text.find(':', from); colon != unknown; colon = text.find(':', colon + 1)) {
    for (std::string_view scheme : addressSchemes) {
      size_t nameLength = scheme.find(':');
      // Keeps the subtraction below from wrapping and the scheme from starting before from.
      if (colon < from + nameLength) continue;
      size_t begin = colon - nameLength;
      if (!platform::EqualFoldASCII(text.substr(begin, scheme.size()), scheme)) continue;
      char prev = begin == 0 ? before : text[begin - 1];
      if (isAlnum(prev)) continue;
      size_t body = begin + scheme.size();
      size_t end = body;
      // Parentheses in the address, for a closing one at its end.
      size_t opening = 0;
      size_t closing = 0;
      for (; end < text.size() && !isSpace(text[end]) && text[end] != '<'; ++end) {
        opening += text[end] == '(';
        closing += text[end] == ')';
      }
      while (end > body) {
        char last = text[end - 1];
        if (std::strchr(".,:;!?'\"*_~", last) != nullptr) {
          --end;
        } else if (last == ')' && closing > opening) {
          --end;
          --closing;
        } else {
          break;
        }
      }
      // A bare scheme with nothing left after it is no address.
      if (end > body) return {begin, end};
    }
  }
  return {unknown, unknown};
}

bool isRelative(std::string_view href) {
  return href.empty() || href.starts_with('#') ||
         (href.starts_with('/') && !href.starts_with("//")) || href.starts_with("./") ||
         href.starts_with("../");
}

}  // namespace invoice::report
