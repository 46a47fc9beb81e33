// The option parser on the words of a line each: what it leaves is the tail
// of the words, and the values it read, written out again, parse to the same.
#include "platform/flags.hpp"

#include <string>
#include <vector>

#include "fuzz/check.hpp"

namespace {

struct Parsed {
  bool email = false;
  std::string out;
  std::vector<std::string> rest;
};

std::expected<Parsed, platform::FlagSet::Failure> Parse(const std::vector<std::string>& words) {
  Parsed p;
  platform::FlagSet set("create");
  FUZZ_CHECK(set.Bool(p.email, "email", "send the invoice by mail").has_value());
  FUZZ_CHECK(set.String(p.out, "o", "write the PDF into the file").has_value());
  auto rest = set.Parse(words);
  if (!rest) return std::unexpected(rest.error());
  p.rest = std::move(*rest);
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::Text(data, size);
  std::vector<std::string> words;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == text.npos) end = text.size();
    words.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  auto parsed = Parse(words);
  if (!parsed) {
    FUZZ_CHECK(parsed.error().help == parsed.error().message.empty());
    return 0;
  }
  FUZZ_CHECK(parsed->rest.size() <= words.size());
  FUZZ_CHECK(std::equal(parsed->rest.begin(), parsed->rest.end(),
                        words.end() - static_cast<std::ptrdiff_t>(parsed->rest.size())));
  // The first word left is no option, unless "--" came before it.
  const size_t consumed = words.size() - parsed->rest.size();
  if (!parsed->rest.empty() && (consumed == 0 || words[consumed - 1] != "--")) {
    const std::string& first = parsed->rest.front();
    FUZZ_CHECK(first.size() < 2 || first[0] != '-');
  }
  std::vector<std::string> again = {parsed->email ? "-email=true" : "--email=false",
                                    "-o=" + parsed->out, "--"};
  again.insert(again.end(), parsed->rest.begin(), parsed->rest.end());
  auto reparsed = Parse(again);
  FUZZ_CHECK(reparsed.has_value());
  FUZZ_CHECK(reparsed->email == parsed->email);
  FUZZ_CHECK(reparsed->out == parsed->out);
  FUZZ_CHECK(reparsed->rest == parsed->rest);
  return 0;
}
