// The request file reader: a request read from the input is written as JSON
// that reads back to the same record; a record with arbitrary texts is written
// as JSON that reads back with its texts as written (invalid UTF-8 bytes
// become U+FFFD each), or, when its terms break the rules, is refused with
// the terms' own error.
#include "invoice/request.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>

#include "fuzz/check.hpp"
#include "platform/reader.hpp"
#include "platform/utf8.hpp"

namespace {

bool operator==(const invoice::Request& a, const invoice::Request& b) {
  return a.Repos == b.Repos && a.Creditor == b.Creditor && a.Debtor == b.Debtor &&
         a.MailTo == b.MailTo && a.DurationThreshold == b.DurationThreshold &&
         a.HourlyRate == b.HourlyRate && a.Terms == b.Terms;
}

platform::Result<invoice::Request> Read(std::string_view text) {
  platform::StringReader in{std::string(text)};
  return invoice::FromJSON(in);
}

void Fill(FuzzedDataProvider& in, qrbill::Party& e) {
  for (std::string* s : {&e.Name, &e.Address.Street, &e.Address.Number, &e.Address.ZIPCode,
                         &e.Address.Place, &e.Address.Country, &e.Contact, &e.IBAN}) {
    *s = in.ConsumeRandomLengthString(64);
  }
}

void Replace(qrbill::Party& e) {
  for (std::string* s : {&e.Name, &e.Address.Street, &e.Address.Number, &e.Address.ZIPCode,
                         &e.Address.Place, &e.Address.Country, &e.Contact, &e.IBAN}) {
    *s = platform::ToValidUTF8(*s);
  }
}

void ReadsBack(const invoice::Request& request, const invoice::Request& expected) {
  const std::string json = invoice::ToJSON(request);
  FUZZ_CHECK(json.empty() == !std::isfinite(request.HourlyRate));
  if (json.empty()) return;
  FUZZ_CHECK(json.back() == '\n' && json.find('\n') == json.size() - 1);
  auto back = Read(json);
  if (auto terms = invoice::CheckTerms(expected.Terms); !terms) {
    FUZZ_CHECK(!back.has_value() && back.error() == terms.error());
    return;
  }
  FUZZ_CHECK(back.has_value());
  FUZZ_CHECK(*back == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (auto request = Read(fuzz::Text(data, size))) ReadsBack(*request, *request);

  FuzzedDataProvider in(data, size);
  invoice::Request r;
  r.Repos.resize(in.ConsumeIntegralInRange<size_t>(0, 3));
  for (auto& repo : r.Repos) repo = in.ConsumeRandomLengthString(64);
  Fill(in, r.Creditor);
  if (in.ConsumeBool()) Fill(in, r.Debtor.emplace());
  r.MailTo = in.ConsumeRandomLengthString(64);
  r.DurationThreshold = platform::Duration{in.ConsumeIntegral<int64_t>()};
  r.HourlyRate = in.ConsumeFloatingPoint<double>();
  if (in.ConsumeBool())
    r.Terms.Language = static_cast<invoice::Language>(in.ConsumeIntegralInRange(0, 3));
  if (in.ConsumeBool()) r.Terms.PaymentTermDays = in.ConsumeIntegralInRange<int64_t>(-2, 400);
  if (in.ConsumeBool()) r.Terms.VatRate = in.ConsumeFloatingPoint<double>();
  if (in.ConsumeBool()) r.Terms.VatRate = in.ConsumeIntegralInRange(0, 10000) / 100.0;
  r.Terms.VatNumber = in.ConsumeBool() ? "CHE-123.456.788 MWST" : in.ConsumeRandomLengthString(24);
  invoice::Request expected = r;
  expected.Terms.VatNumber = platform::ToValidUTF8(expected.Terms.VatNumber);
  for (auto& repo : expected.Repos) repo = platform::ToValidUTF8(repo);
  Replace(expected.Creditor);
  if (expected.Debtor) Replace(*expected.Debtor);
  expected.MailTo = platform::ToValidUTF8(expected.MailTo);
  // An empty IBAN is left out and reads back empty: the same.
  ReadsBack(r, expected);
  return 0;
}
