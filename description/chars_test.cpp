#include "description/chars.hpp"

#include <gtest/gtest.h>

#include <string>

namespace description {
namespace {

// Every byte at every place of a text long enough for the word-wide scan:
// the text reads as written exactly when the byte does on its own.
TEST(Chars, ReadsAsWrittenByteByByteWhereverItStands) {
  for (int byte = 0; byte < 256; ++byte) {
    const auto c = static_cast<char>(byte);
    const bool plain =
        byte < 0x80 && (byte >= 0x20 || c == '\t' || c == '\n' || c == '\f') && byte != 0x7F;
    for (size_t at : {0, 5, 7, 8, 31, 32, 39, 63, 70}) {
      std::string text(71, 'a');
      text[at] = c;
      EXPECT_EQ(readsAsWritten(text), plain) << "byte " << byte << " at " << at;
    }
  }
  EXPECT_TRUE(readsAsWritten(std::string(40, '\n') + "\xC3\xA4 \xE2\x82\xAC"));
  EXPECT_FALSE(readsAsWritten(std::string(40, ' ') + "\xEF\xBF\xBF"));  // a noncharacter
  EXPECT_FALSE(readsAsWritten(std::string(40, ' ') + "\xC2\x85"));      // a C1 control
}

}  // namespace
}  // namespace description
