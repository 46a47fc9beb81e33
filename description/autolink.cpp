/*
 * Finds bare addresses by searching for colons and comparing the text around each with the known
 * schemes, then trims punctuation off the end. A separate prefix test tells relative link targets
 * from others.
 */
#include "description/autolink.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/ascii.hpp"
#include "platform/text.hpp"

namespace description {

namespace {

constexpr size_t kUnknown = std::string_view::npos;

constexpr std::array<std::string_view, 5> kAddressSchemes = {"http://", "https://", "ftp://",
                                                             "file://", "mailto:"};

}  // namespace

std::pair<size_t, size_t> findAddress(std::string_view text, size_t from, char before) {
  for (size_t colon = text.find(':', from); colon != kUnknown; colon = text.find(':', colon + 1)) {
    for (std::string_view scheme : kAddressSchemes) {
      size_t nameLength = scheme.find(':');
      // The scheme name must begin at or after from; this also keeps the subtraction below from
      // wrapping.
      if (colon < from + nameLength) continue;
      size_t begin = colon - nameLength;
      if (!platform::EqualFoldASCII(text.substr(begin, scheme.size()), scheme)) continue;
      // The character before from is still looked at when from is past the start, so a search
      // resumed inside a word finds no address there.
      char prev = begin == 0 ? before : text[begin - 1];
      if (platform::IsAlnum(prev)) continue;
      size_t body = begin + scheme.size();
      size_t end = body;
      // Parentheses in the address, for a closing one at its end.
      size_t opening = 0;
      size_t closing = 0;
      for (; end < text.size() && !platform::IsASCIISpace(text[end]) && text[end] != '<'; ++end) {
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
      // A bare scheme is passed over and the search goes on at later colons.
      if (end > body) return {begin, end};
    }
  }
  return {kUnknown, kUnknown};
}

bool isRelative(std::string_view href) {
  return href.empty() || href.starts_with('#') ||
         (href.starts_with('/') && !href.starts_with("//")) || href.starts_with("./") ||
         href.starts_with("../");
}

}  // namespace description
