#include "platform/retry.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::MatchesRegex;

// A policy that records its waits and log lines instead of sleeping.
struct Recorded {
  std::vector<Duration> waits;
  std::vector<std::string> lines;
  RetryPolicy policy() {
    RetryPolicy p;
    p.Random = [] { return 0.5; };  // no jitter
    p.Sleep = [this](Duration d) { waits.push_back(d); };
    p.OnRetry = [this](std::string_view line) { lines.emplace_back(line); };
    return p;
  }
};

Attempt Transient(const std::string& reason, std::optional<Duration> after = std::nullopt) {
  return {
      .result = fail("GET x: " + reason), .transient = true, .retryAfter = after, .reason = reason};
}

TEST(RetryTest, TriesAgainAfterTheWaitsAndGivesUpNamingTriesAndTime) {
  const auto far = Steady::now() + 1h;
  struct Case {
    const char* name;
    std::vector<Attempt> attempts;  // in order; the last repeats
    bool ok;
    std::vector<Duration> waits;
    std::string message;  // a regular expression; empty on success
    bool gaveUp;
  };
  const Case cases[] = {
      {"one 503, then success",
       {Transient("503 Service Unavailable"), {.result = {}}},
       true,
       {1s},
       "",
       false},
      {"Retry-After replaces the wait",
       {Transient("429 Too Many Requests", 3s), {.result = {}}},
       true,
       {3s},
       "",
       false},
      {"outlasts the retries",
       {Transient("503 Service Unavailable")},
       false,
       {1s, 4s, 16s},
       "GET x: gave up after 4 tries and [0-9.]+ s: 503 Service Unavailable",
       true},
      {"a failure for good is not retried",
       {{.result = fail("GET x: 404 Not Found"), .transient = false, .reason = "404"}},
       false,
       {},
       "GET x: 404 Not Found",
       false},
      {"a timeout ends the tries at once",
       {{.result = gaveUp("GET x: no answer"), .transient = false, .reason = "no answer"}},
       false,
       {},
       "GET x: gave up after 1 try and [0-9.]+ s: no answer",
       true},
  };
  for (const Case& c : cases) {
    Recorded r;
    size_t next = 0;
    const auto result = Retry(r.policy(), "GET x", far, [&] {
      const Attempt& a = c.attempts[std::min(next++, c.attempts.size() - 1)];
      return a;
    });
    EXPECT_EQ(result.has_value(), c.ok) << c.name;
    EXPECT_EQ(r.waits, c.waits) << c.name;
    EXPECT_EQ(r.lines.size(), c.waits.size()) << c.name;
    if (!result) {
      EXPECT_THAT(result.error().message, MatchesRegex(c.message)) << c.name;
      EXPECT_EQ(result.error().gaveUp, c.gaveUp) << c.name;
    }
  }
}

TEST(RetryTest, AWaitBeyondTheEndGivesUpAtOnce) {
  Recorded r;
  const auto result = Retry(r.policy(), "POST y", Steady::now() + 2s,
                            [] { return Transient("503 Service Unavailable", 60s); });
  ASSERT_FALSE(result);
  EXPECT_TRUE(r.waits.empty());
  EXPECT_TRUE(result.error().gaveUp);
  EXPECT_THAT(result.error().message,
              MatchesRegex("POST y: gave up after 1 try and [0-9.]+ s: 503 Service Unavailable; "
                           "the wait of 60 s before another try would pass the time limit"));
}

TEST(RetryTest, JitterStaysWithinAQuarterAndEachRetryIsOneLine) {
  for (const double random : {0.0, 0.999}) {
    Recorded r;
    RetryPolicy policy = r.policy();
    policy.Random = [random] { return random; };
    int tries = 0;
    ASSERT_TRUE(Retry(policy, "GET z", Steady::now() + 1h, [&]() -> Attempt {
      return ++tries < 3 ? Transient("connection reset") : Attempt{.result = {}};
    }));
    ASSERT_EQ(r.waits.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      const Duration base = i == 0 ? Duration(1s) : Duration(4s);
      EXPECT_GE(r.waits[i], base * 3 / 4);
      EXPECT_LE(r.waits[i], base * 5 / 4);
    }
    EXPECT_THAT(r.lines[0], MatchesRegex("GET z: connection reset; try 2 of 4 in [0-9.]+ s"));
  }
}

}  // namespace
}  // namespace platform
