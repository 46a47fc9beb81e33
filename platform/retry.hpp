#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"
#include "platform/timepoint.hpp"

namespace platform {

using Steady = std::chrono::steady_clock;

// When to try again after a transient fault, and what to tell on the way.
struct RetryPolicy {
  // The waits before the second, third, ... try; each is jittered by up to a
  // quarter either way.
  std::vector<Duration> Waits{std::chrono::seconds(1), std::chrono::seconds(4),
                              std::chrono::seconds(16)};
  // One line per retry, for the log; may be empty.
  std::function<void(std::string_view)> OnRetry{};
  // A number in [0, 1) for the jitter; empty: a random one.
  std::function<double()> Random{};
  // Waits; empty: sleeps.
  std::function<void(Duration)> Sleep{};
};

// What one try came to.
struct Attempt {
  Result<void> result;
  bool transient = false;                // a failure that another try may cure
  std::optional<Duration> retryAfter{};  // the wait the other side asked for
  std::string reason{};                  // the failure as the give-up message ends
};

// The course of the tries of one operation, for a caller that waits in its own
// way: Retry below, or several operations side by side. Its clock starts when
// it is made.
class Retrying {
 public:
  Retrying(const RetryPolicy& policy, std::string what, Steady::time_point end);

  // Takes what a try came to: the operation's result when that try was the
  // last, else nothing, with wait set to the time before the next try (which
  // the policy's OnRetry has been told of).
  std::optional<Result<void>> After(Attempt attempt, Duration& wait);

 private:
  const RetryPolicy* policy_;
  std::string what_;
  Steady::time_point end_;
  Steady::time_point start_;
  int tries_ = 0;
};

// Runs attempt until it succeeds, fails for good, or the retries or the time
// up to end run out. A failure given up on reads "what: gave up after N tries
// and S s: reason" and is marked gaveUp, as is a try that timed out.
Result<void> Retry(const RetryPolicy& policy, std::string_view what, Steady::time_point end,
                   const std::function<Attempt()>& attempt);

// Seconds as the messages show them: "21 s", "0.4 s".
std::string Seconds(Duration d);

}  // namespace platform
