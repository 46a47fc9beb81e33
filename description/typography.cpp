#include "description/typography.hpp"

#include <array>

#include "description/chars.hpp"
#include "platform/ascii.hpp"
#include "platform/htmlescape.hpp"

namespace description {

namespace {

// The length of "(c)", "(r)" or "(tm)" in any case at the start of s, else 0,
// with the reference for it.
size_t Sign(std::string_view s, std::string_view& reference) {
  if (s.size() >= 3 && s[2] == ')') {
    if (platform::ToLower(s[1]) == 'c') {
      reference = "&copy;";
      return 3;
    }
    if (platform::ToLower(s[1]) == 'r') {
      reference = "&reg;";
      return 3;
    }
  }
  if (s.size() >= 4 && platform::ToLower(s[1]) == 't' && platform::ToLower(s[2]) == 'm' &&
      s[3] == ')') {
    reference = "&trade;";
    return 4;
  }
  return 0;
}

bool IsFractionBoundary(char c) {
  return c == '\0' || platform::IsASCIISpace(c) || (platform::IsPunct(c) && c != '/');
}

// The characters that may begin a quote, sign, ellipsis, dash or (a digit
// after a boundary) a fraction.
constexpr auto kMayStart = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : std::string_view("\"'(.-0123456789")) table[c] = true;
  return table;
}();

}  // namespace

bool Typography::opensQuote(char next) const {
  bool afterOpening = prev_ == '\0' || platform::IsASCIISpace(prev_) || prev_ == '(' ||
                      prev_ == '[' || prev_ == '{' || prev_ == '-' || prevOpened_;
  return afterOpening && !platform::IsASCIISpace(next);
}

bool Typography::fractionBoundaryBefore() const { return IsFractionBoundary(prev_); }

void Typography::append(std::string& out, std::string_view text) {
  size_t plain = 0;  // start of the text not written yet
  size_t i = 0;
  auto replace = [&](size_t length, std::string_view with, char last, bool opened = false) {
    platform::AppendEscapedHTML(out, text.substr(plain, i - plain));
    out.append(with);
    i += length;
    plain = i;
    prev_ = last;
    prevOpened_ = opened;
  };
  while (i < text.size()) {
    // Characters that start no replacement go by in one run.
    size_t run = i;
    for (; i < text.size(); ++i) {
      const char c = text[i];
      if (kMayStart[static_cast<unsigned char>(c)] &&
          (!platform::IsDigit(c) || IsFractionBoundary(i > 0 ? text[i - 1] : prev_))) {
        break;
      }
    }
    if (i > run) {
      prev_ = text[i - 1];
      prevOpened_ = false;
      if (i == text.size()) break;
    }
    char c = text[i];
    std::string_view rest = text.substr(i);
    switch (c) {
      case '"':
      case '\'': {
        char next = i + 1 < text.size() ? text[i + 1] : '\0';
        bool open = opensQuote(next);
        std::string_view ref =
            c == '"' ? (open ? "&ldquo;" : "&rdquo;") : (open ? "&lsquo;" : "&rsquo;");
        replace(1, ref, c, open);
        continue;
      }
      case '(': {
        std::string_view ref;
        if (size_t n = Sign(rest, ref)) {
          replace(n, ref, ')');
          continue;
        }
        break;
      }
      case '.':
        if (rest.starts_with("...")) {
          replace(3, "&hellip;", '.');
          continue;
        }
        if (rest.starts_with(". . .")) {
          replace(5, "&hellip;", '.');
          continue;
        }
        break;
      case '-':
        if (rest.starts_with("---")) {
          replace(3, "&mdash;", '-');
          continue;
        }
        if (rest.starts_with("--")) {
          replace(2, "&ndash;", '-');
          continue;
        }
        break;
      default:
        if (platform::IsDigit(c) && fractionBoundaryBefore()) {
          size_t slash = i;
          while (slash < text.size() && platform::IsDigit(text[slash])) ++slash;
          size_t end = slash + 1;
          while (end < text.size() && platform::IsDigit(text[end])) ++end;
          bool fraction = slash < text.size() && text[slash] == '/' && end > slash + 1 &&
                          (end == text.size() || platform::IsASCIISpace(text[end]) ||
                           (platform::IsPunct(text[end]) && text[end] != '/'));
          if (fraction) {
            platform::AppendEscapedHTML(out, text.substr(plain, i - plain));
            out.append("<sup>");
            out.append(text.substr(i, slash - i));
            out.append("</sup>&frasl;<sub>");
            out.append(text.substr(slash + 1, end - slash - 1));
            out.append("</sub>");
            i = plain = end;
            prev_ = text[end - 1];
            prevOpened_ = false;
            continue;
          }
        }
        break;
    }
    prev_ = c;
    prevOpened_ = false;
    ++i;
  }
  platform::AppendEscapedHTML(out, text.substr(plain));
}

void Typography::skipped(std::string_view text) {
  if (!text.empty()) {
    prev_ = text.back();
    prevOpened_ = false;
  }
}

}  // namespace description
