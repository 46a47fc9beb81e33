// Duration texts: what is read is written back in a form that reads as the
// same count, and every count is written in a form that reads back.
#include "platform/duration.hpp"

#include <cstring>
#include <string>

#include "fuzz/check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::Text(data, size);
  if (auto parsed = platform::ParseDuration(text)) {
    FUZZ_CHECK(platform::ParseDuration(platform::FormatDuration(*parsed)) == *parsed);
  } else {
    FUZZ_CHECK(!parsed.error().message.empty());
  }
  if (size >= sizeof(int64_t)) {
    int64_t count;
    std::memcpy(&count, data, sizeof count);
    const platform::Duration d{count};
    const std::string written = platform::FormatDuration(d);
    FUZZ_CHECK(platform::ParseDuration(written) == d);
  }
  return 0;
}
