/*
 * Compares the character functions with their C library counterparts over all 256 byte values,
 * then checks hexadecimal values at the edges of their ranges.
 */
#include "platform/ascii.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>

namespace platform {
namespace {

// Every byte, against the C library in the "C" locale.
TEST(ASCII, AgreesWithTheCLocale) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
  for (int b = 0; b < 256; ++b) {
    // Where char is signed, c is negative from 0x80 on. The C functions therefore get b, as they
    // are undefined for negative values other than EOF.
    const char c = static_cast<char>(b);
    const bool ascii = b < 0x80;
    SCOPED_TRACE(b);
    EXPECT_EQ(IsDigit(c), ascii && std::isdigit(b) != 0);
    EXPECT_EQ(IsHexDigit(c), ascii && std::isxdigit(b) != 0);
    EXPECT_EQ(IsUpper(c), ascii && std::isupper(b) != 0);
    EXPECT_EQ(IsLower(c), ascii && std::islower(b) != 0);
    EXPECT_EQ(IsLetter(c), ascii && std::isalpha(b) != 0);
    EXPECT_EQ(IsAlnum(c), ascii && std::isalnum(b) != 0);
    EXPECT_EQ(IsASCIISpace(c), ascii && std::isspace(b) != 0);
    EXPECT_EQ(IsPunct(c), ascii && std::ispunct(b) != 0);
    EXPECT_EQ(ToLower(c), ascii ? static_cast<char>(std::tolower(b)) : c);
    EXPECT_EQ(ToUpper(c), ascii ? static_cast<char>(std::toupper(b)) : c);
  }
}

TEST(ASCII, HexValue) {
  EXPECT_EQ(HexValue('0'), 0);
  EXPECT_EQ(HexValue('9'), 9);
  EXPECT_EQ(HexValue('a'), 10);
  EXPECT_EQ(HexValue('F'), 15);
  EXPECT_EQ(HexValue('g'), -1);
  // 0xC6 is 'F' (0x46) with the high bit set, so masking that bit away would wrongly give 15.
  EXPECT_EQ(HexValue('\xC6'), -1);
}

}  // namespace
}  // namespace platform
