#include "platform/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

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

// ValidUTF8 checks whole texts by blocks; decoding rune by rune is the rule it
// must agree with: for every sequence of up to two bytes and longer ones with
// their later bytes at the edges of the ranges, at a block's start and across
// a block's end.
TEST(UTF8Test, ValidatesAsDecodingDoes) {
  const auto decodes = [](std::string_view s) {
    for (size_t i = 0; i < s.size();) {
      const size_t n = DecodeRune(s.substr(i)).size;
      if (n == 0) return false;
      i += n;
    }
    return true;
  };
  size_t wrong = 0;
  const auto check = [&](std::string_view text) {
    for (const size_t before : {size_t{0}, size_t{62}}) {
      std::string s(before, 'a');
      s.append(text);
      s += 'b';
      if (ValidUTF8(s) != decodes(s) && ++wrong <= 5) {
        ADD_FAILURE() << testing::PrintToString(std::string(text));
      }
    }
  };
  // Past the second byte, what matters is whether a byte continues and where
  // it stands in the ranges.
  const int edges[] = {0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF};
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      const char two[] = {char(a), char(b)};
      check({two, 2});
      for (int c : edges) {
        const char three[] = {char(a), char(b), char(c)};
        if (a >= 0xC0) check({three, 3});
        for (int d : edges) {
          const char four[] = {char(a), char(b), char(c), char(d)};
          if (a >= 0xF0) check({four, 4});
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0u);
}

}  // namespace
}  // namespace platform
