// The sanitizer on arbitrary HTML: its output holds only what the allowlist
// lets through, sanitizing it again changes nothing, and valid UTF-8 stays
// valid.
#include "description/sanitize.hpp"

#include "fuzz/allowlist.hpp"
#include "platform/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in = fuzz::Text(data, size);
  const std::string out = description::sanitizeHTML(in);
  fuzz::CheckAllowlisted(out);
  FUZZ_CHECK(description::sanitizeHTML(out) == out);
  if (platform::ValidUTF8(in)) FUZZ_CHECK(platform::ValidUTF8(out));
  return 0;
}
