// The mail address parser: an address it reads is fit for an SMTP envelope
// and a header line, and its canonical form reads back to the same mailbox.
#include "fuzz/check.hpp"
#include "mail/address.hpp"
#include "platform/utf8.hpp"

namespace {

// No line break or other control character but a tab.
bool FitForALine(std::string_view s) {
  for (char c : s) {
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto parsed = mail::ParseMailAddress(fuzz::Text(data, size));
  if (!parsed) {
    FUZZ_CHECK(!parsed.error().message.empty());
    return 0;
  }
  FUZZ_CHECK(!parsed->Address.empty() && FitForALine(parsed->Address));
  FUZZ_CHECK(platform::ValidUTF8(parsed->Address) && platform::ValidUTF8(parsed->Name));
  const std::string canonical = mail::FormatMailAddress(*parsed);
  FUZZ_CHECK(canonical.find_first_of("\r\n") == canonical.npos);
  auto again = mail::ParseMailAddress(canonical);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(*again == *parsed);
  FUZZ_CHECK(mail::FormatMailAddress(*again) == canonical);
  return 0;
}
