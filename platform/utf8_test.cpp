#include "platform/utf8.hpp"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(UTF8Test, DecodesOnlyWellFormedSequences) {
  struct Case {
    std::string text;
    char32_t value;
    size_t size;
  };
  const Case cases[] = {
      {"a", 'a', 1},
      {"\xc3\xa4x", 0xE4, 2},  // ä
      {"\xe2\x80\xa8", 0x2028, 3},
      {"\xf0\x9f\x98\x80", 0x1F600, 4},
      {"", 0, 0},
      {"\x80", 0, 0},              // continuation byte
      {"\xc0\xaf", 0, 0},          // overlong
      {"\xed\xa0\x80", 0, 0},      // surrogate
      {"\xf4\x90\x80\x80", 0, 0},  // past U+10FFFF
      {"\xe2\x82", 0, 0},          // truncated
  };
  for (const auto& c : cases) {
    const Rune r = DecodeRune(c.text);
    EXPECT_EQ(r.size, c.size) << testing::PrintToString(c.text);
    if (c.size != 0) {
      EXPECT_EQ(r.value, c.value) << testing::PrintToString(c.text);
    }
  }
  EXPECT_TRUE(ValidUTF8("Zürich \xf0\x9f\x98\x80"));
  EXPECT_FALSE(ValidUTF8("Z\xfcrich"));

  std::string out;
  for (char32_t c : {U'a', U'ä', U'\u2028', U'\U0001F600'}) AppendRune(out, c);
  EXPECT_EQ(out, "a\xc3\xa4\xe2\x80\xa8\xf0\x9f\x98\x80");

  // Each byte that begins no sequence: a truncated one is two.
  EXPECT_EQ(ToValidUTF8("Z\xfcrich \xe2\x82!\xc3\xa4"), "Z\uFFFDrich \uFFFD\uFFFD!\xc3\xa4");
}

}  // namespace
}  // namespace platform
