// Escaped text holds no raw < > " ' + or NUL, every & begins one of the
// entities the escaping writes, and decoding those gives the input back.
#include "platform/htmlescape.hpp"

#include <string>

#include "fuzz/check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in = fuzz::Text(data, size);
  const std::string out = platform::EscapeHTML(in);
  static constexpr std::string_view entities[][2] = {{"&amp;", "&"}, {"&lt;", "<"},
                                                     {"&gt;", ">"},  {"&#34;", "\""},
                                                     {"&#39;", "'"}, {"&#43;", "+"}};
  std::string decoded;
  for (size_t i = 0; i < out.size();) {
    const char c = out[i];
    FUZZ_CHECK(c != '<' && c != '>' && c != '"' && c != '\'' && c != '+' && c != '\0');
    if (c != '&') {
      decoded += c;
      ++i;
      continue;
    }
    bool known = false;
    for (const auto& [entity, text] : entities) {
      if (std::string_view(out).substr(i).starts_with(entity)) {
        decoded += text;
        i += entity.size();
        known = true;
        break;
      }
    }
    FUZZ_CHECK(known);
  }
  // NUL is the one character replaced rather than escaped.
  std::string expected;
  for (char c : in) {
    if (c == '\0') {
      expected += "\xEF\xBF\xBD";
    } else {
      expected += c;
    }
  }
  FUZZ_CHECK(decoded == expected);
  return 0;
}
