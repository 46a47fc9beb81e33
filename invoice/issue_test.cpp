/*
 * Checks the duration reader, the billing filter, the repository shorthand and the body cleaner on
 * strings built in memory. Most tests run a table of inputs and wanted results through a loop that
 * prints the input on failure. Two helpers build the data: one wraps a line in a fenced info
 * block, the other puts a body into an issue whose duration is still unset. The filter fills in
 * that duration by calling the reader, so its test covers both together.
 */
#include "invoice/issue.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "invoice/duration.hpp"

namespace invoice {
namespace {

using namespace std::chrono_literals;

std::string Block(const std::string& line) { return "```info\n" + line + "\n```\n"; }

TEST(ExtractDurationTest, ReadsTheDurationLine) {
  struct Case {
    std::string body;
    platform::Duration want;
  };
  // The captured text ends at the first character outside [0-9hmin\s]: "30 minutes" gives "30 min"
  // and "2hours" gives "2h". The key is found inside a longer word too, so "myduration:" counts,
  // and "duration:x" is passed over for the next key in the block.
  const Case cases[] = {
      {Block("duration: 1h 30min"), 90min},
      {Block("duration: 45min"), 45min},
      {Block("duration: 2 h 15 min"), 135min},
      {Block("duration: 90m"), 90min},
      {Block("duration: 30 minutes"), 30min},
      {Block("duration: 2hours"), 2h},
      {Block("duration: 1h1h"), 2h},
      {Block("duration: 0"), 0min},
      {Block("myduration: 1h"), 1h},
      {Block("duration: 2h\r"), 2h},
      {"Intro\n```info duration: 15min```\nrest", 15min},
      {"```information\nduration: 1h\n```", 1h},
      {Block("duration: 1h") + Block("duration: 5h"), 1h},
      {"```info\ntask: x\nduration:\n\n3h\n```", 3h},
      {Block("duration:x duration: 1h"), 1h},
      // The block pattern's dot takes no invalid UTF-8, so the first block is no match.
      {"```info \xFF\nduration: 1h\n```\n" + Block("duration: 2h"), 2h},
  };
  for (const auto& c : cases) {
    const auto d = ExtractDuration(c.body);
    // ASSERT_TRUE leaves the test when there is no value, so *d below is never read from a failed
    // result; the remaining cases then do not run.
    ASSERT_TRUE(d) << c.body << ": " << d.error().message;
    EXPECT_EQ(*d, c.want) << c.body;
  }
}

TEST(ExtractDurationTest, FailsWithoutAReadableDuration) {
  struct Case {
    std::string body;
    std::string error;  // empty: any error of the duration reader
  };
  // An empty error marks input where a group is captured but does not parse. In "duration:
  // 2h\nmilestone: x" the run crosses the newline and captures "2h\nmi"; for "duration: TBD" it is
  // one blank, trimmed to nothing. "duration:x" captures no group and so gets the fixed message.
  const Case cases[] = {
      {"duration: 1h", "no info block found"},
      {"```info\nduration: 1h\n", "no info block found"},
      {"``` info\nduration: 1h\n```", "no info block found"},
      {"```INFO\nduration: 1h\n```", "no info block found"},
      {Block("Duration: 2h"), "no duration found inside info block"},
      {Block("time: 2h"), "no duration found inside info block"},
      {Block("duration: 1.5h"), ""},
      {Block("duration: 90"), ""},
      {Block("duration: TBD"), ""},
      {Block("duration: 1h\t30m"), ""},
      {Block("duration: 2hm"), ""},
      {Block("duration: 2h\nmilestone: x"), ""},
      {Block("duration: 3000000h"), ""},
      {Block("duration:x"), "no duration found inside info block"},
      {Block("duration: \nnote"), ""},
      {"```info\xC0\x80 duration: 3h```", "no info block found"},
  };
  for (const auto& c : cases) {
    const auto d = ExtractDuration(c.body);
    ASSERT_FALSE(d) << c.body;
    if (!c.error.empty()) {
      EXPECT_EQ(d.error().message, c.error) << c.body;
    }
  }
}

// Duration keeps its default of 0, so a non-zero value in the results must have been set by
// Billable.
Issue Listed(int64_t index, std::string body) {
  Issue issue;
  issue.Index = index;
  issue.Title = "Issue " + std::to_string(index);
  issue.Body = std::move(body);
  issue.Repository = "website";
  return issue;
}

TEST(BillableTest, ReadsTheDurationsAndKeepsThoseReachingTheMinimumInOrder) {
  const std::vector<Issue> listed = {
      Listed(1, Block("duration: 0")),
      Listed(2, Block("duration: 30min")),
      Listed(3, Block("duration: 45min")),
      Listed(4, "unreadable"),
  };
  // Billable takes its vector by value and moves issues out of that copy, so listed stays intact
  // and can be filtered again with another minimum.
  const auto billed = [&](platform::Duration minimum) {
    std::vector<std::tuple<int64_t, platform::Duration>> out;
    for (const Issue& issue : Billable(listed, minimum))
      out.emplace_back(issue.Index, issue.Duration);
    return out;
  };
  using ::testing::ElementsAre;
  // The bound is inclusive: issue 2 has exactly 30min and stays.
  EXPECT_THAT(billed(30min), ElementsAre(std::tuple(2, 30min), std::tuple(3, 45min)));
  // An unreadable body counts as 0, so issue 4 passes a minimum of 0 just like issue 1, which
  // states 0.
  EXPECT_THAT(billed(0min), ElementsAre(std::tuple(1, 0min), std::tuple(2, 30min),
                                        std::tuple(3, 45min), std::tuple(4, 0min)));
  EXPECT_THAT(billed(-1min).size(), 4u);
  EXPECT_THAT(Billable({}, 0min), ::testing::IsEmpty());
  // The result is copied into kept because at(0) refers into a temporary vector that is gone after
  // this statement; a reference would dangle.
  const Issue kept = Billable({listed[2]}, 0min).at(0);
  EXPECT_EQ(std::tie(kept.Index, kept.Title, kept.Body, kept.Repository),
            std::tie(listed[2].Index, listed[2].Title, listed[2].Body, listed[2].Repository));
}

TEST(ShorthandTest, UpperCasesTheShortRepositoryName) {
  struct Case {
    std::optional<std::string> repository;
    int64_t index;
    const char* want;
  };
  // Without a hyphen the name is cut to three bytes, or fewer where that would split a character:
  // in äöü byte 3 continues the ö, so the cut moves back to 2 and leaves ä. Literals are split
  // after some \x escapes because a following letter such as a or e would be read as another hex
  // digit.
  const Case cases[] = {
      {"website", 12, "WEB-12"},
      {"web-shop", 7, "SHOP-7"},
      {"my-cool-app", 3, "APP-3"},
      {"api", 5, "API-5"},
      {"ui", 1, "UI-1"},
      {"Dashboard", 9, "DAS-9"},
      {"backend-", 4, "-4"},
      {"web-infrastructure", 2, "INFRASTRUCTURE-2"},
      {"\xc3\xb1"
       "and\xc3\xba",
       1,
       "\xc3\x91"
       "A-1"},                                        // ñandú: ñ is two bytes
      {"\xc3\xa4\xc3\xb6\xc3\xbc", 2, "\xc3\x84-2"},  // äöü: the ö would be split
      {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", 3, "\xe6\x97\xa5-3"},  // 日本語
      {"shop-stra\xc3\x9f"
       "e",
       4,
       "STRA\xc3\x9f"
       "E-4"},  // ß has no simple upper case
      {std::nullopt, 8, "-8"},
  };
  for (const auto& c : cases) {
    Issue issue;
    issue.Index = c.index;
    issue.Repository = c.repository.value_or("");
    EXPECT_EQ(issue.Shorthand(), c.want) << c.repository.value_or("(none)");
  }
}

TEST(CleanBodyTest, DropsEverythingUpToTheEndOfTheInfoBlock) {
  struct Case {
    std::string body;
    std::string want;
  };
  // Text before the block is dropped with it, and a second block survives as ordinary text.
  // Trimming covers Unicode spaces such as U+3000, but a body without a complete block comes back
  // untouched, its outer blanks included.
  const Case cases[] = {
      {Block("duration: 1h") + "\nImplemented the login form.", "Implemented the login form."},
      {"Intro\n" + Block("duration: 1h") + "Details\n", "Details"},
      {"Intro\n" + Block("duration: 1h"), ""},
      {Block("duration: 1h") + "A\n" + Block("duration: 2h") + "B",
       "A\n```info\nduration: 2h\n```\nB"},
      {"```info duration: 1h```\u00a0 tail \u3000", "tail"},
      {"  no block here\n\n", "  no block here\n\n"},
      {"```info\nduration: 1h\n", "```info\nduration: 1h\n"},
      // The pattern's dot takes no invalid UTF-8: the rest ends before such a
      // byte, and one inside the block leaves the body as it is.
      {Block("duration: 1h") + "ok\xff rest", "ok"},
      {"```info\xff\n```\nafter", "```info\xff\n```\nafter"},
  };
  for (const auto& c : cases) {
    Issue issue;
    issue.Body = c.body;
    EXPECT_EQ(issue.CleanBody(), c.want) << c.body;
  }
}

}  // namespace
}  // namespace invoice
