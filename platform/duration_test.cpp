/*
 * Checks both duration readers and the formatter against tables of texts and nanosecond counts.
 * The cases gather around the ends of the 64-bit range and the precision of fractions, where a
 * change in the arithmetic shows first. Error messages are compared in full, so a change of
 * wording fails here too.
 */
#include "platform/duration.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace platform {
namespace {

using namespace std::chrono_literals;

// The two ends differ in magnitude by one, which is why the parser treats a total of 2^63
// differently by sign.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

TEST(DurationTest, ParsesGoStyleTexts) {
  struct Case {
    const char* text;
    int64_t nanos;
  };
  // Units may come in any order and repeat. 9007199254740993 is 2^53 + 1, which a double cannot
  // hold, so it shows that whole numbers stay in integer arithmetic. The fraction of thirds lies
  // just below 1200000000000 in exact terms and reaches it by rounding in double. The last case
  // has 21 fraction digits, of which the parser keeps 19 and skips the final two zeros.
  const Case cases[] = {
      {"0", 0},
      {"-0", 0},
      {"+0", 0},
      {"5s", 5'000'000'000},
      {"-5s", -5'000'000'000},
      {"+5s", 5'000'000'000},
      {"5.6s", 5'600'000'000},
      {"5.s", 5'000'000'000},
      {".5s", 500'000'000},
      {"1.004s", 1'004'000'000},
      {"10ns", 10},
      {"11us", 11'000},
      {"12\u00b5s", 12'000},
      {"12\u03bcs", 12'000},
      {"13ms", 13'000'000},
      {"15m", 900'000'000'000},
      {"16h", 57'600'000'000'000},
      {"1h30m", 5'400'000'000'000},
      {"30m1h", 5'400'000'000'000},
      {"1h1h", 7'200'000'000'000},
      {"90m", 5'400'000'000'000},
      {"1.5h", 5'400'000'000'000},
      {"-2m3.4s", -123'400'000'000},
      {"1h2m3s4ms5us6ns", 3'723'004'005'006},
      {"0.3333333333333333333h", 1'200'000'000'000},
      {"9007199254740993ns", 9'007'199'254'740'993},
      {"9223372036854775807ns", kMax},
      {"9223372036854775.807us", kMax},
      {"9223372036s854ms775us807ns", kMax},
      {"-9223372036854775808ns", kMin},
      {"0.830103483285477580700h", 2'988'372'539'827},
  };
  for (const auto& c : cases) {
    const auto d = ParseDuration(c.text);
    ASSERT_TRUE(d) << c.text << ": " << d.error().message;
    EXPECT_EQ(d->count(), c.nanos) << c.text;
  }
}

TEST(DurationTest, RejectsMalformedAndOverflow) {
  struct Case {
    const char* text;
    const char* error;
  };
  // 9223372036854775808ns is within the magnitude limit and is refused only because it is
  // positive. In "2562047h60m" each part fits alone, but the sum passes 2^63. A tab shows up
  // escaped in the message because the formatter quotes the text.
  const Case cases[] = {
      {"", R"(time: invalid duration "")"},
      {"3", R"(time: missing unit in duration "3")"},
      {"90", R"(time: missing unit in duration "90")"},
      {"1d", R"(time: unknown unit "d" in duration "1d")"},
      {"2hm", R"(time: unknown unit "hm" in duration "2hm")"},
      {"1h\t30m", "time: unknown unit \"h\\t\" in duration \"1h\\t30m\""},
      {"-", R"(time: invalid duration "-")"},
      {"s", R"(time: invalid duration "s")"},
      {".", R"(time: invalid duration ".")"},
      {".s", R"(time: invalid duration ".s")"},
      {"1h 30m", R"(time: unknown unit "h " in duration "1h 30m")"},
      {"9223372036854775808ns", R"(time: invalid duration "9223372036854775808ns")"},
      {"9223372036854775.808us", R"(time: invalid duration "9223372036854775.808us")"},
      {"-9223372036854775809ns", R"(time: invalid duration "-9223372036854775809ns")"},
      {"2562048h", R"(time: invalid duration "2562048h")"},
      {"2562047h60m", R"(time: invalid duration "2562047h60m")"},
  };
  for (const auto& c : cases) {
    const auto d = ParseDuration(c.text);
    ASSERT_FALSE(d) << c.text;
    EXPECT_EQ(d.error().message, c.error) << c.text;
  }
}

// Durations as people write them in notes and info blocks.
TEST(DurationTest, ReadsWrittenDurations) {
  struct Case {
    const char* text;
    std::optional<Duration> want;
  };
  // nullopt marks a text that must be refused. Only the blank is dropped, so a tab stays and
  // spoils the unit; "1h30" fails because its last number has no unit.
  const Case cases[] = {
      {"15min", 15min},          {"1h 30min", 90min},
      {"1 h 30 m", 90min},       {"0", 0ns},
      {"2h45m", 165min},         {"1.5min", 90s},
      {"15", std::nullopt},      {"1h30", std::nullopt},
      {"", std::nullopt},        {"5mins", std::nullopt},
      {"1h\t30m", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto d = ParseWrittenDuration(c.text);
    // Turning a failure into nullopt lets one comparison cover both accepted and refused texts.
    EXPECT_EQ(d ? std::optional(*d) : std::nullopt, c.want) << c.text;
  }
  EXPECT_EQ(ParseWrittenDuration("5mins").error().message,
            "time: unknown unit \"mins\" in duration \"5mins\"");
}

TEST(DurationTest, FormatsAndReadsBack) {
  struct Case {
    Duration d;
    const char* text;
  };
  // The largest counts survive the trip because nine fraction digits are scaled by 1e9 / 1e9 = 1,
  // which leaves them exact. "4m5.001s" and "8m0.000000001s" depend on the zeros that pad the
  // fraction.
  const Case cases[] = {
      {0ns, "0s"},
      {1ns, "1ns"},
      {1100ns, "1.1\u00b5s"},
      {2200us, "2.2ms"},
      {3300ms, "3.3s"},
      {4min + 5s, "4m5s"},
      {4min + 5001ms, "4m5.001s"},
      {5h + 6min + 7001ms, "5h6m7.001s"},
      {8min + 1ns, "8m0.000000001s"},
      {90min, "1h30m0s"},
      {-90min, "-1h30m0s"},
      {Duration{kMax}, "2562047h47m16.854775807s"},
      {Duration{kMin}, "-2562047h47m16.854775808s"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatDuration(c.d), c.text);
    const auto back = ParseDuration(c.text);
    ASSERT_TRUE(back) << c.text;
    EXPECT_EQ(*back, c.d) << c.text;
  }
}

}  // namespace
}  // namespace platform
