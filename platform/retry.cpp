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

Result<void> Retry(const RetryPolicy& policy, std::string_view what, Steady::time_point end,
                   const std::function<Attempt()>& attempt) {
  const Steady::time_point start = Steady::now();
  const auto givenUp = [&](int tries, std::string_view reason) {
    return gaveUp(fmt::format("{}: gave up after {} and {}: {}", what, Tries(tries),
                              Seconds(Steady::now() - start), reason));
  };
  for (int tries = 1;; ++tries) {
    Attempt a = attempt();
    if (a.result) return {};
    if (a.result.error().gaveUp) return givenUp(tries, a.reason);
    if (!a.transient) return a.result;
    if (static_cast<size_t>(tries) > policy.Waits.size()) return givenUp(tries, a.reason);
    Duration wait = policy.Waits[static_cast<size_t>(tries - 1)];
    if (a.retryAfter) {
      wait = *a.retryAfter;
    } else {
      const double r = policy.Random ? policy.Random() : RandomFraction();
      wait = std::chrono::duration_cast<Duration>(wait * (0.75 + r / 2));
    }
    if (Steady::now() + wait >= end) {
      return givenUp(tries, fmt::format("{}; the wait of {} before another try would pass the "
                                        "time limit",
                                        a.reason, Seconds(wait)));
    }
    if (policy.OnRetry) {
      policy.OnRetry(fmt::format("{}: {}; try {} of {} in {}", what, a.reason, tries + 1,
                                 policy.Waits.size() + 1, Seconds(wait)));
    }
    if (policy.Sleep) {
      policy.Sleep(wait);
    } else {
      std::this_thread::sleep_for(wait);
    }
  }
}

}  // namespace platform
