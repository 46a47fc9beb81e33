#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

// Stops the run when a property does not hold; libFuzzer keeps the input as a crash.
#define FUZZ_CHECK(condition) \
  ((condition) ? (void)0 : ::fuzz::Failed(#condition, __FILE__, __LINE__))

namespace fuzz {

[[noreturn]] inline void Failed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, condition);
  std::abort();
}

// The input as text.
inline std::string_view Text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzz
