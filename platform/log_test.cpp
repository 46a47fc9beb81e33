/*
 * Checks the log line format from its parts up to the whole logger: the timestamp, the quoting of
 * values, complete lines with a fixed clock, and concurrent use. The logger tests pass in their
 * own output function, so lines are collected in memory and nothing reaches the standard streams.
 */
#include "platform/log.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <thread>
#include <vector>

namespace platform {
namespace {

using namespace std::chrono_literals;

Time At(const CivilTime& c, std::chrono::seconds offset) { return FromCivil(c, offset); }

TEST(LogTest, TimeHasMillisecondsCutOffAndTheOffset) {
  struct Case {
    const char* name;
    Time t;
    std::string want;
  };
  // The last field of each time is nanoseconds. 999'999'999 must give .999, since rounding would
  // carry into the next year, and 5'000'000 must give .005 with its leading zeros.
  const Case cases[] = {
      {"an hour ahead", At({2025, 1, 31, 14, 5, 9, 120'900'000}, 1h),
       "2025-01-31T14:05:09.120+01:00"},
      {"UTC", At({2025, 1, 31, 13, 5, 9, 0}, 0s), "2025-01-31T13:05:09.000Z"},
      {"never rounded up", At({2025, 12, 31, 23, 59, 59, 999'999'999}, 0s),
       "2025-12-31T23:59:59.999Z"},
      {"behind, with minutes", At({2025, 7, 1, 0, 0, 0, 5'000'000}, -(5h + 30min)),
       "2025-07-01T00:00:00.005-05:30"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatRFC3339Millis(c.t), c.want) << c.name;
}

TEST(LogTest, ValuesAreBareOnlyWhenNothingNeedsQuoting) {
  struct Case {
    std::string_view in;
    std::string_view want;
  };
  // A backslash alone does not force quotes, and printable non-ASCII text stays bare. The empty
  // string, a no-break space, control characters and a byte that is not UTF-8 are all quoted.
  const Case cases[] = {
      {"plain", "plain"},
      {"Zürich/日本", "Zürich/日本"},
      {R"(back\slash)", R"(back\slash)"},
      {"", R"("")"},
      {"no suitable issues to be billed", R"("no suitable issues to be billed")"},
      {"a=b", R"("a=b")"},
      {"say\"hi\"", R"("say\"hi\"")"},
      {"two\nlines\ttab\r", R"("two\nlines\ttab\r")"},
      {"bell\a", R"("bell\a")"},
      {"bad\xff", R"("bad\xff")"},
      {"no\u00a0break", R"("no\u00a0break")"},
      {"del\x7f", R"("del\x7f")"},
  };
  for (const auto& c : cases) EXPECT_EQ(LogValue(c.in), c.want) << c.in;
}

TEST(LogTest, WritesOneLinePerEvent) {
  std::vector<std::string> lines;
  // The fixed clock makes the whole line predictable, including the cut from 120.9 to 120
  // milliseconds.
  Logger log([&](std::string_view line) { lines.emplace_back(line); },
             [] {
               return At({2025, 1, 31, 14, 5, 9, 120'900'000}, 1h);
             });
  log.Info("no suitable issues to be billed");
  log.Error("Unable to parse config: EOF");
  EXPECT_THAT(lines, testing::ElementsAre("time=2025-01-31T14:05:09.120+01:00 level=INFO "
                                          "msg=\"no suitable issues to be billed\"\n",
                                          "time=2025-01-31T14:05:09.120+01:00 level=ERROR "
                                          "msg=\"Unable to parse config: EOF\"\n"));
}

TEST(LogTest, LinesFromManyThreadsStayWhole) {
  std::string out;  // unguarded: the logger's lock is the only one
  Logger log([&](std::string_view line) { out.append(line); }, Now);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // t is captured by value because the loop changes it while the threads run; log is shared by
    // reference and outlives them through the joins below.
    threads.emplace_back([&log, t] {
      for (int i = 0; i < 200; ++i) log.Info("thread " + std::to_string(t));
    });
  }
  // All threads must finish before out is read, as reading it takes no lock.
  for (auto& thread : threads) thread.join();
  std::istringstream lines(out);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    // The pattern must match the entire line, so two events mixed into one another would fail
    // here.
    EXPECT_THAT(
        line,
        testing::MatchesRegex(
            R"(time=[-0-9]+T[:0-9]+\.[0-9]{3}(Z|[-+][0-9:]+) level=INFO msg="thread [0-7]")"));
  }
  // Catches lost lines, which the pattern alone would not notice.
  EXPECT_EQ(count, 8 * 200);
}

}  // namespace
}  // namespace platform
