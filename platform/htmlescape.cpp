#include "platform/htmlescape.hpp"

namespace platform {

void AppendEscapedHTML(std::string& out, std::string_view text) {
  size_t plain = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    std::string_view replacement;
    switch (text[i]) {
      case '&':
        replacement = "&amp;";
        break;
      case '<':
        replacement = "&lt;";
        break;
      case '>':
        replacement = "&gt;";
        break;
      case '"':
        replacement = "&#34;";
        break;
      case '\'':
        replacement = "&#39;";
        break;
      case '+':
        replacement = "&#43;";
        break;
      case '\0':
        replacement = "\xEF\xBF\xBD";
        break;
      default:
        continue;
    }
    out.append(text.substr(plain, i - plain));
    out.append(replacement);
    plain = i + 1;
  }
  out.append(text.substr(plain));
}

std::string EscapeHTML(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  AppendEscapedHTML(out, text);
  return out;
}

}  // namespace platform
