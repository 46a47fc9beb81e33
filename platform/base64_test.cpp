#include "platform/base64.hpp"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(EncodeBase64, TestVectorsAndHighBytes) {
  struct Case {
    std::string_view in, out;
  };
  // The test vectors of RFC 4648, then bytes that use "+", "/" and the high bit.
  const Case cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string_view("\xfb\xff\xbf", 3), "+/+/"},
      {std::string_view("\x00\x80", 2), "AIA="},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeBase64(c.in), c.out) << c.in;
    EXPECT_EQ(DecodeBase64(c.out), std::string(c.in)) << c.out;
    std::string appended = "data:,";
    AppendBase64(appended, c.in);
    EXPECT_EQ(appended, "data:," + std::string(c.out)) << "what was there stays before it";
  }
}

TEST(DecodeBase64, RejectsWhatIsNotBase64) {
  // Cut short, padding bits set, padding inside, a character outside the alphabet.
  for (const char* text : {"Zg=", "Zh==", "Z===", "Zg==Zg==", "Zm9v!A==", "Zm 9v"}) {
    EXPECT_EQ(DecodeBase64(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace platform
