// RFC 3339 times: an accepted text has the calendar fields it spells, and
// writing it gives the same text to the second in canonical form.
#include "platform/timepoint.hpp"

#include <cctype>
#include <string>

#include "fuzz/check.hpp"

namespace {

// The text as FormatRFC3339 writes it: no fraction, upper-case T, and Z for a zero offset.
std::string Canonical(std::string_view text) {
  std::string out(text.substr(0, 19));
  out[10] = 'T';
  size_t zone = 19;
  if (text[zone] == '.') {
    ++zone;
    while (std::isdigit(static_cast<unsigned char>(text[zone]))) ++zone;
  }
  const std::string_view offset = text.substr(zone);
  if (offset == "Z" || offset == "z" || offset == "+00:00" || offset == "-00:00") {
    out += 'Z';
  } else {
    out += offset;
  }
  return out;
}

int Number(std::string_view text, size_t pos, size_t width) {
  int n = 0;
  for (char c : text.substr(pos, width)) n = n * 10 + (c - '0');
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::Text(data, size);
  auto parsed = platform::ParseRFC3339(text);
  if (!parsed) return 0;
  const platform::CivilTime c = platform::Civil(*parsed);
  FUZZ_CHECK(c.year == Number(text, 0, 4));
  FUZZ_CHECK(c.month == Number(text, 5, 2));
  FUZZ_CHECK(c.day == Number(text, 8, 2));
  FUZZ_CHECK(c.hour == Number(text, 11, 2));
  FUZZ_CHECK(c.minute == Number(text, 14, 2));
  FUZZ_CHECK(c.second == Number(text, 17, 2));
  const std::string written = platform::FormatRFC3339(*parsed);
  FUZZ_CHECK(written == Canonical(text));
  auto again = platform::ParseRFC3339(written);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(again->offset == parsed->offset);
  FUZZ_CHECK(again->instant == std::chrono::floor<std::chrono::seconds>(parsed->instant));
  FUZZ_CHECK(platform::FromCivil(c, parsed->offset) == *parsed);
  return 0;
}
