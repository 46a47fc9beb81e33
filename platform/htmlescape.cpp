/*
 * Escapes text for HTML in one pass: runs of ordinary bytes are appended whole, and each special
 * byte found by table lookup is replaced. Bytes from 0x80 up are not in the table, so UTF-8
 * sequences pass unchanged.
 */
#include "platform/htmlescape.hpp"

#include <array>

namespace platform {

namespace {

// The bytes that text in HTML may not hold as they are.
constexpr auto kSpecial = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : std::string_view("&<>\"'+")) table[c] = true;
  // Set separately because a string_view made from a literal stops before its terminating NUL.
  table[0] = true;
  return table;
}();

}  // namespace

void AppendEscapedHTML(std::string& out, std::string_view text) {
  const char* plain = text.data();
  const char* const end = text.data() + text.size();
  for (const char* p = plain; p != end; ++p) {
    // Where char is signed, a byte such as 0xC3 would be a negative index without the cast.
    if (!kSpecial[static_cast<unsigned char>(*p)]) continue;
    out.append(plain, p);
    switch (*p) {
      case '&':
        out.append("&amp;");
        break;
      case '<':
        out.append("&lt;");
        break;
      case '>':
        out.append("&gt;");
        break;
      case '"':
        out.append("&#34;");
        break;
      case '\'':
        out.append("&#39;");
        break;
      case '+':
        out.append("&#43;");
        break;
      default:  // NUL
        out.append("\xEF\xBF\xBD");
        break;
    }
    plain = p + 1;
  }
  out.append(plain, end);
}

std::string EscapeHTML(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  AppendEscapedHTML(out, text);
  return out;
}

}  // namespace platform
