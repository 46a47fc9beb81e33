#include "platform/timepoint.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace platform {
namespace {

using namespace std::chrono_literals;

TEST(TimepointTest, ParsesAndKeepsOffset) {
  struct Case {
    const char* text;
    const char* formatted;
    int64_t offset_seconds;
    int hour;
  };
  const Case cases[] = {
      {"2025-03-05T14:07:00+01:00", "2025-03-05T14:07:00+01:00", 3600, 14},
      {"2025-03-05T13:07:00Z", "2025-03-05T13:07:00Z", 0, 13},
      {"2025-03-05T08:07:00.123456789-05:00", "2025-03-05T08:07:00-05:00", -18000, 8},
  };
  for (const auto& c : cases) {
    auto t = ParseRFC3339(c.text);
    ASSERT_TRUE(t) << c.text;
    EXPECT_EQ(t->offset.count(), c.offset_seconds) << c.text;
    EXPECT_EQ(Civil(*t).hour, c.hour) << c.text;
    EXPECT_EQ(FormatRFC3339(*t), c.formatted) << c.text;
  }
  EXPECT_EQ(ParseRFC3339("2025-03-05T14:07:00+01:00")->instant,
            ParseRFC3339("2025-03-05T13:07:00Z")->instant);
}

TEST(TimepointTest, RejectsMalformed) {
  for (const char* text :
       {"", "2025-03-05", "2025-03-05 14:07:00Z", "2025-02-30T00:00:00Z", "2025-03-05T24:00:00Z",
        "2025-03-05T14:07:00", "2025-03-05T14:07:00+1:00", "2025-03-05T14:07:00Zjunk",
        "2025-03-05T14:07:00.Z"}) {
    EXPECT_FALSE(ParseRFC3339(text)) << text;
  }
}

TEST(TimepointTest, RejectsTimesBeyondTheNanosecondCount) {
  struct Case {
    const char* text;
    bool accepted;
  };
  const Case cases[] = {
      {"1212-11-06T20:21:11-11:11", false}, {"0000-01-01T00:00:00Z", false},
      {"9999-12-31T23:59:59Z", false},      {"2262-04-11T23:47:16+23:59", false},
      {"1677-09-21T00:12:45Z", true},       {"2262-04-11T23:47:15Z", true},
  };
  for (const auto& c : cases) {
    auto t = ParseRFC3339(c.text);
    EXPECT_EQ(t.has_value(), c.accepted) << c.text;
    if (t) {
      EXPECT_EQ(FormatRFC3339(*t), c.text);
    } else {
      EXPECT_THAT(t.error().message, testing::HasSubstr("outside the years")) << c.text;
    }
  }
}

TEST(TimepointTest, CivilOfNegativeOffsetCrossesDay) {
  const Time t = FromCivil({2025, 1, 1, 0, 30, 0, 5}, 1h);
  const CivilTime utc = Civil(InUTC(t));
  EXPECT_EQ(utc.year, 2024);
  EXPECT_EQ(utc.month, 12);
  EXPECT_EQ(utc.day, 31);
  EXPECT_EQ(utc.hour, 23);
  EXPECT_EQ(utc.nanosecond, 5);
}

// The last and the first instants of the count, shown in offsets that carry
// them past its ends, still have their calendar fields.
TEST(TimepointTest, CivilAtTheEndsOfTheCount) {
  using std::chrono::nanoseconds;
  const auto last = std::chrono::sys_time<nanoseconds>{nanoseconds::max()};
  const CivilTime late = Civil({.instant = last, .offset = 14h});
  EXPECT_EQ(late.year, 2262);
  EXPECT_EQ(late.month, 4);
  EXPECT_EQ(late.day, 12);
  EXPECT_EQ(late.hour, 13);
  EXPECT_EQ(late.minute, 47);
  EXPECT_EQ(late.nanosecond, 854775807);
  const auto first = std::chrono::sys_time<nanoseconds>{nanoseconds::min()};
  const CivilTime early = Civil({.instant = first, .offset = -14h});
  EXPECT_EQ(early.year, 1677);
  EXPECT_EQ(early.month, 9);
  EXPECT_EQ(early.day, 20);  // 00:12:43 UTC on the 21st
  EXPECT_EQ(early.hour, 10);
  EXPECT_EQ(early.minute, 12);
}

}  // namespace
}  // namespace platform
