/*
 * Checks size texts against a table of expected counts, and sends each accepted count through
 * FormatSize and back.
 */
#include "platform/bytesize.hpp"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(ByteSizeTest, ReadsSizesWithUnitsAndRefusesTheRest) {
  struct Case {
    const char* text;
    uint64_t bytes;  // 0: refused
  };
  const Case cases[] = {
      {"64MB", 64u << 20},
      {"100 mb", 100u << 20},
      {"1GiB", 1u << 30},
      {"512KB", 512u << 10},
      {"1048576", 1u << 20},
      {"7B", 7},
      {"0MB", 0},
      {"", 0},
      {"MB", 0},
      {"-1MB", 0},
      {"1.5MB", 0},
      {"64 M", 0},
      {"64MB ", 0},
      {"99999999999GB", 0},
      {"1TB", 0},
  };
  for (const Case& c : cases) {
    const auto size = ParseSize(c.text);
    if (c.bytes == 0) {
      EXPECT_FALSE(size) << c.text;
    } else {
      // ASSERT ends the test here, since the lines below dereference the result.
      ASSERT_TRUE(size) << c.text << ": " << size.error().message;
      EXPECT_EQ(*size, c.bytes) << c.text;
      EXPECT_EQ(ParseSize(FormatSize(*size)).value(), *size) << c.text;
    }
  }
  EXPECT_EQ(FormatSize(64u << 20), "64MB");
  // 1000 is not a multiple of 1024, so no larger unit divides it and it stays in bytes.
  EXPECT_EQ(FormatSize(1000), "1000B");
}

}  // namespace
}  // namespace platform
