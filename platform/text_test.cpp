#include "platform/text.hpp"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(TextTest, TrimsUnicodeWhiteSpaceAtBothEnds) {
  struct Case {
    const char* text;
    const char* trimmed;
  };
  const Case cases[] = {
      {"  a b  ", "a b"},
      {"\t\n\v\f\r a\r\n", "a"},
      {"\u00a0\u2003x\u3000\u0085", "x"},
      {"\u00e4 ", "\u00e4"},
      {" \u200bx", "\u200bx"},       // zero width space is no white space
      {"\xc0\xa0x", "\xc0\xa0x"},    // overlong blank is no white space
      {"x \xe2\x80", "x \xe2\x80"},  // cut character at the end stays
      {" \t ", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TrimSpace(c.text), c.trimmed) << c.text;
}

TEST(TextTest, FoldsOnlyASCIILetters) {
  EXPECT_TRUE(EqualFoldASCII("X-Total-Count", "x-total-COUNT"));
  EXPECT_TRUE(EqualFoldASCII("", ""));
  EXPECT_FALSE(EqualFoldASCII("data:image/", "data:image"));
  EXPECT_FALSE(EqualFoldASCII("\u212Aey", "key"));  // Kelvin sign is no K here
  EXPECT_FALSE(EqualFoldASCII("[", "{"));
}

}  // namespace
}  // namespace platform
