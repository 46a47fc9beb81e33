#include "description/chars.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/utf8.hpp"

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

// Characters of more than a byte, checked against reading rune by rune: every
// two-byte sequence, longer ones with their later bytes at the edges of the
// ranges and every noncharacter, at each place relative to the sixteen-byte
// blocks, a block's end among them.
TEST(Chars, ReadsAsWrittenAsReadingRuneByRune) {
  const auto reference = [](std::string_view text) {
    for (size_t i = 0; i < text.size();) {
      const platform::Rune r = platform::DecodeRune(text.substr(i));
      const char32_t cp = r.value;
      const bool control = cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\f';
      const bool noncharacter = (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE;
      if (r.size == 0 || control || (cp >= 0x7F && cp < 0xA0) || noncharacter) return false;
      i += r.size;
    }
    return true;
  };
  std::vector<std::string> sequences;
  const int edges[] = {0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xAF, 0xB7, 0xBE, 0xBF, 0xC0};
  for (int a = 0x80; a < 0x100; ++a) {
    for (int b = 0; b < 0x100; ++b) sequences.push_back({char(a), char(b)});
    for (int b : edges) {
      for (int c : edges) {
        sequences.push_back({char(a), char(b), char(c)});
        for (int d : edges) sequences.push_back({char(a), char(b), char(c), char(d)});
      }
    }
  }
  for (char32_t plane = 0; plane <= 0x10; ++plane) {
    for (char32_t low : {0xFFFE, 0xFFFF}) {
      sequences.emplace_back();
      platform::AppendRune(sequences.back(), plane << 16 | low);
    }
  }
  for (char32_t cp = 0xFDCF; cp <= 0xFDF0; ++cp) {
    sequences.emplace_back();
    platform::AppendRune(sequences.back(), cp);
  }
  size_t wrong = 0;
  for (const std::string& sequence : sequences) {
    for (size_t at : {0, 14, 15, 16, 33}) {
      const std::string text = std::string(at, 'a') + sequence + std::string(20, 'b');
      for (const std::string_view t :
           {std::string_view(text), std::string_view(text).substr(0, at + sequence.size())}) {
        if (readsAsWritten(t) != reference(t) && ++wrong <= 5) {
          ADD_FAILURE() << testing::PrintToString(sequence) << " at " << at;
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0u);
}

}  // namespace
}  // namespace description
