/*
 * Repeats an operation through transient failures, within a number of tries and a time limit.
 * Retrying::After judges each outcome and either returns the final result or sets the wait; Retry
 * is the loop that makes the tries and does the waiting.
 */
#include "platform/retry.hpp"

#include <fmt/format.h>

#include <random>
#include <thread>

namespace platform {

namespace {

double RandomFraction() {
  static std::mt19937_64 engine{std::random_device{}()};
  return std::uniform_real_distribution<double>(0.0, 1.0)(engine);
}

std::string Tries(int n) { return fmt::format("{} {}", n, n == 1 ? "try" : "tries"); }

}  // namespace

std::string Seconds(Duration d) {
  const double s = std::chrono::duration<double>(d).count();
  return s < 10 ? fmt::format("{:.1f} s", s) : fmt::format("{:.0f} s", s);
}

// Keeps a pointer to the policy, which must outlive this object.
Retrying::Retrying(const RetryPolicy& policy, std::string what, Steady::time_point end)
    : policy_(&policy), what_(std::move(what)), end_(end), start_(Steady::now()) {}

std::optional<Result<void>> Retrying::After(Attempt a, Duration& wait) {
  const int tries = ++tries_;
  const auto givenUp = [&](std::string_view reason) {
    return gaveUp(fmt::format("{}: gave up after {} and {}: {}", what_, Tries(tries),
                              Seconds(Steady::now() - start_), reason));
  };
  if (a.result) return Result<void>{};
  // Comes before the transient test, so an error already given up on is not tried again.
  if (a.result.error().gaveUp) return givenUp(a.reason);
  if (!a.transient) return std::move(a.result);
  const RetryPolicy& policy = *policy_;
  // Three waits allow four tries: the fourth failure finds 4 > 3 and gives up.
  if (static_cast<size_t>(tries) > policy.Waits.size()) return givenUp(a.reason);
  wait = policy.Waits[static_cast<size_t>(tries - 1)];
  // A wait that was asked for is used exactly, without jitter.
  if (a.retryAfter) {
    wait = *a.retryAfter;
  } else {
    const double r = policy.Random ? policy.Random() : RandomFraction();
    // The factor runs from 0.75 to 1.25: a wait of 4 s becomes 3 s at r = 0 and stays 4 s at r =
    // 0.5.
    wait = std::chrono::duration_cast<Duration>(wait * (0.75 + r / 2));
  }
  // Gives up at once instead of sleeping towards the limit, and before OnRetry would announce a
  // try that never comes.
  if (Steady::now() + wait >= end_) {
    return givenUp(fmt::format("{}; the wait of {} before another try would pass the time limit",
                               a.reason, Seconds(wait)));
  }
  if (policy.OnRetry) {
    policy.OnRetry(fmt::format("{}: {}; try {} of {} in {}", what_, a.reason, tries + 1,
                               policy.Waits.size() + 1, Seconds(wait)));
  }
  return std::nullopt;
}

Result<void> Retry(const RetryPolicy& policy, std::string_view what, Steady::time_point end,
                   const std::function<Attempt()>& attempt) {
  Retrying retrying(policy, std::string(what), end);
  for (;;) {
    Duration wait{};
    // The limit is looked at only after a failure, so the first try is made even when end has
    // passed.
    if (auto done = retrying.After(attempt(), wait)) return std::move(*done);
    if (policy.Sleep) {
      policy.Sleep(wait);
    } else {
      std::this_thread::sleep_for(wait);
    }
  }
}

}  // namespace platform
