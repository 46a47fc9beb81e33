/*
 * Asks for a duration by giving raw a validator that parses the text, then applies the bounds and
 * last the caller's checks.
 */
#include "app/ask/duration.hpp"

#include <fmt/format.h>

#include "platform/duration.hpp"

namespace app::ask {

platform::Result<platform::Duration> Duration(Console& console, std::string_view query,
                                              platform::Duration min, platform::Duration max,
                                              Checks<platform::Duration> checks) {
  using D = platform::Duration;
  Validator<D> bounds = [min, max](std::string_view answer) -> Verdict<D> {
    const auto d = platform::ParseWrittenDuration(answer);
    if (!d) return {{}, "please enter a duration such as 15m or 1h 30min"};
    // The bounds are shown as counts of nanoseconds.
    if (min.count() >= 0 && *d < min) {
      return {{}, fmt::format("your number must be bigger than {}", min.count())};
    }
    if (max.count() >= 0 && *d > max) {
      return {{}, fmt::format("your number must be smaller than {}", max.count())};
    }
    return {*d, ""};
  };
  // The checks see only durations that were parsed and lie within the bounds.
  return raw<D>(console, query, '\n', WithChecks(std::move(bounds), std::move(checks)));
}

}  // namespace app::ask
