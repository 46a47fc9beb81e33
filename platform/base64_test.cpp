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
  for (const auto& c : cases) EXPECT_EQ(EncodeBase64(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace platform
