#pragma once

#include <ctime>

namespace testing_support {

// The processor time of the calling thread in seconds, so that other work on
// the machine counts for little in the cost tests' ratios.
inline double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace testing_support
