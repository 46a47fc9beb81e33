/*
 * Renders arbitrary bytes as printable text: Quote keeps everything and escapes what does not
 * print, while Excerpt collapses and cuts. Both walk the input by DecodeRune and let IsPrint
 * decide. A rune of size 0 counts as one undecodable byte, so the loops still advance.
 */
#include "platform/quote.hpp"

#include <fmt/format.h>
#include <utf8proc.h>

#include "platform/utf8.hpp"

namespace platform {

bool IsPrint(char32_t c) {
  // The blank needs its own test, since its category, space separator, is not listed below. Other
  // blanks such as U+00A0 thus do not print.
  if (c == U' ') return true;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
    case UTF8PROC_CATEGORY_PC:
    case UTF8PROC_CATEGORY_PD:
    case UTF8PROC_CATEGORY_PS:
    case UTF8PROC_CATEGORY_PE:
    case UTF8PROC_CATEGORY_PI:
    case UTF8PROC_CATEGORY_PF:
    case UTF8PROC_CATEGORY_PO:
    case UTF8PROC_CATEGORY_SM:
    case UTF8PROC_CATEGORY_SC:
    case UTF8PROC_CATEGORY_SK:
    case UTF8PROC_CATEGORY_SO:
      return true;
    default:
      return false;
  }
}

std::string Quote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  for (size_t i = 0; i < s.size();) {
    const Rune r = DecodeRune(s.substr(i));
    if (r.size == 0) {
      out += fmt::format("\\x{:02x}", static_cast<unsigned char>(s[i]));
      ++i;
      continue;
    }
    const char32_t c = r.value;
    // Tested before IsPrint, because both characters print and would otherwise go out unescaped.
    if (c == U'"' || c == U'\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (IsPrint(c)) {
      out.append(s.substr(i, r.size));
    } else {
      switch (c) {
        case U'\a':
          out += "\\a";
          break;
        case U'\b':
          out += "\\b";
          break;
        case U'\f':
          out += "\\f";
          break;
        case U'\n':
          out += "\\n";
          break;
        case U'\r':
          out += "\\r";
          break;
        case U'\t':
          out += "\\t";
          break;
        case U'\v':
          out += "\\v";
          break;
        default:
          if (c < U' ' || c == 0x7f) {
            out += fmt::format("\\x{:02x}", static_cast<unsigned>(c));
          } else if (c < 0x10000) {
            out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
          } else {
            out += fmt::format("\\U{:08x}", static_cast<unsigned>(c));
          }
      }
    }
    i += r.size;
  }
  out += '"';
  return out;
}

std::string Excerpt(std::string_view s, size_t max) {
  std::string out;
  size_t count = 0;
  bool gap = false;
  for (size_t i = 0; i < s.size();) {
    const Rune r = DecodeRune(s.substr(i));
    const size_t size = r.size == 0 ? 1 : r.size;
    if (r.size == 0 || !IsPrint(r.value) || r.value == U' ') {
      // Only noted here and written before the next printing character, so blanks at either end
      // never appear.
      gap = !out.empty();
    } else {
      // The pending blank counts towards max: for "ab  cd" and 3, the c meets 2 + 1 >= 3 and the
      // result is "ab…". "abc" ends before this test can fail, so it gets no "…".
      if (count + (gap ? 1 : 0) >= max) return out + "…";
      if (gap) {
        out += ' ';
        ++count;
        gap = false;
      }
      out.append(s.substr(i, size));
      ++count;
    }
    i += size;
  }
  return out;
}

}  // namespace platform
