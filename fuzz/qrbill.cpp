// The QR payload and reference builders with arbitrary party texts and
// instants: references are well-formed and carry valid check digits; a
// record is made or refused with a message; a payload that is built has its
// 31 elements in place, each holding the record's value as written, and the
// bill information after them when there is any; the S1 text of arbitrary
// values splits back into them.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "fuzz/check.hpp"
#include "qrbill/bill.hpp"
#include "qrbill/billinformation.hpp"
#include "qrbill/labels.hpp"
#include "qrbill/reference.hpp"
#include "qrbill/rules.hpp"

namespace {

using qrbill::Bill;

// Drops blanks only; tabs and line breaks stay in the text.
std::string Compact(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c != ' ') out += c;
  }
  return out;
}

// True for an empty text as well, so the callers check the length separately.
bool Digits(std::string_view s) { return s.find_first_not_of("0123456789") == s.npos; }

// The QR reference: 27 digits whose recursive modulo-10 carry ends at 0.
void CheckQRReference(std::string_view display) {
  // Two digits and then five groups of five make 27 digits, with a blank before each group of
  // five.
  FUZZ_CHECK(display.size() == 27 + 5);
  for (size_t blank : {2, 8, 14, 20, 26}) FUZZ_CHECK(display[blank] == ' ');
  const std::string digits = Compact(display);
  FUZZ_CHECK(digits.size() == 27 && Digits(digits));
  static constexpr int table[] = {0, 9, 4, 6, 8, 2, 7, 1, 3, 5};
  int carry = 0;
  // Each digit is added to the carry, and the last digit of the sum picks the next carry. From
  // carry 0, digit 1 gives table[1] = 9; digit 2 then gives table[(9 + 2) % 10] = table[1] = 9.
  for (char d : digits.substr(0, 26)) carry = table[(carry + d - '0') % 10];
  // Carry 9 asks for check digit 1. The outer modulo turns the 10 that carry 0 would give into 0.
  FUZZ_CHECK((10 - carry) % 10 == digits[26] - '0');
}

// The ISO 11649 creditor reference: RF, check digits, body; mod 97 of the
// rearranged number is 1.
void CheckCreditorReference(std::string_view display) {
  const std::string compact = Compact(display);
  FUZZ_CHECK(compact.size() == 25 && compact.starts_with("RF") && Digits(compact.substr(2)));
  // Groups of four characters, so a blank follows at 4, 9, 14 and so on.
  for (size_t i = 4; i < display.size(); i += 5) FUZZ_CHECK(display[i] == ' ');
  // The first four characters move to the end, and letters count from A = 10. The check digits
  // thus come last.
  const std::string rearranged = compact.substr(4) + "2715" + compact.substr(2, 2);  // R=27, F=15
  int rest = 0;
  // The number has 21 + 4 + 2 = 27 digits, too many for a 64-bit integer, so only the remainder is
  // carried along. It stays below 97, which keeps each step at 969 or less.
  for (char c : rearranged) rest = (rest * 10 + (c - '0')) % 97;
  FUZZ_CHECK(rest == 1);
}

// Splits at CR LF pairs only. A lone CR or LF stays inside its element, where the caller's search
// for line breaks finds it. What follows the last pair is added even when empty, so the result has
// at least one element.
std::vector<std::string> Lines(std::string_view payload) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = payload.find("\r\n", at)) != payload.npos; at = end + 2) {
    lines.emplace_back(payload.substr(at, end - at));
  }
  lines.emplace_back(payload.substr(at));
  return lines;
}

void Fill(FuzzedDataProvider& in, qrbill::Party& e) {
  for (std::string* s : {&e.Name, &e.Address.Street, &e.Address.Number, &e.Address.ZIPCode,
                         &e.Address.Place, &e.Address.Country, &e.Contact, &e.IBAN}) {
    *s = in.ConsumeRandomLengthString(80);
  }
}

// The values of an S1 text, split at the slashes that no backslash escapes
// and unescaped; the prefix "//S1" is dropped.
std::vector<std::string> S1Values(std::string_view text) {
  // For example, "//S1/10/a\/b" gives "10" and "a/b". The loop runs one step past the last
  // character so that a bare "//S1/" still gives one empty value.
  std::vector<std::string> values;
  FUZZ_CHECK(text.starts_with("//S1/"));
  for (size_t i = 5; i <= text.size(); ++i) {
    if (values.empty()) values.emplace_back();
    if (i == text.size()) break;
    if (text[i] == '/') {
      values.emplace_back();
    } else if (text[i] == '\\') {
      // The bound is tested first, so that a backslash at the very end fails the check instead of
      // reading past the text.
      FUZZ_CHECK(i + 1 < text.size() && (text[i + 1] == '/' || text[i + 1] == '\\'));
      // Stepping over the escaped character here keeps an escaped slash from starting a new value.
      values.back() += text[++i];
    } else {
      values.back() += text[i];
    }
  }
  return values;
}

void CheckS1(FuzzedDataProvider& in) {
  qrbill::BillInformation fields{.InvoiceNumber = in.ConsumeRandomLengthString(40),
                                 .InvoiceDate = std::nullopt,
                                 .UID = in.ConsumeRandomLengthString(12),
                                 .VatRate = in.ConsumeRandomLengthString(8),
                                 .PaymentTermDays = std::nullopt};
  // Any int is drawn, negative ones included; 30 is expected as "0:30".
  if (in.ConsumeBool()) fields.PaymentTermDays = in.ConsumeIntegral<int>();
  const std::string text = qrbill::S1Text(fields);
  std::vector<std::string> expected;
  // The order here is the order expected in the text. An empty value drops out together with its
  // tag.
  const std::pair<const char*, std::string> tags[] = {
      {"10", fields.InvoiceNumber},
      {"30", fields.UID},
      {"32", fields.VatRate},
      {"40", fields.PaymentTermDays ? "0:" + std::to_string(*fields.PaymentTermDays) : ""}};
  for (const auto& [tag, value] : tags) {
    if (value.empty()) continue;
    expected.emplace_back(tag);
    expected.push_back(value);
  }
  // Without any value the text must be empty, with no bare prefix; S1Values would fail on it,
  // since it demands the prefix.
  if (expected.empty()) {
    FUZZ_CHECK(text.empty());
    return;
  }
  FUZZ_CHECK(S1Values(text) == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace std::chrono;
  // The order of the draws below decides which input bytes become which value, so a draw added or
  // moved gives saved inputs another meaning. Once the bytes run out, draws still succeed with
  // empty texts and lowest values.
  FuzzedDataProvider in(data, size);
  // Any instant the clock can give from 1970 on.
  const sys_time<nanoseconds> instant{
      nanoseconds{in.ConsumeIntegralInRange<int64_t>(0, INT64_MAX)}};
  // Drawn once, so each call of the source below returns the same two bytes. Braces evaluate their
  // elements from left to right, which keeps the order of draws fixed.
  const std::array<std::uint8_t, 2> random = {in.ConsumeIntegral<std::uint8_t>(),
                                              in.ConsumeIntegral<std::uint8_t>()};
  // 50400 seconds are 14 hours, to either side of UTC.
  const seconds offset{in.ConsumeIntegralInRange(-50400, 50400)};
  // Both functions capture by reference, so instant, offset and random have to outlive every use
  // of source.
  const qrbill::ReferenceSource source{.clock =
                                           [&] {
                                             return platform::Time{instant, offset};
                                           },
                                       .random = [&] { return random; }};

  CheckS1(in);
  // Both kinds are checked directly, because a bill carries only the one its account calls for.
  CheckQRReference(qrbill::generateReference(qrbill::ReferenceKind::QR, source));
  CheckCreditorReference(qrbill::generateReference(qrbill::ReferenceKind::Creditor, source));

  qrbill::Party creditor, debtor;
  Fill(in, creditor);
  // Often an account with valid check digits, so that records get past the rules.
  static const char* const accounts[] = {"CH93 0076 2011 6238 5295 7", "ch44 3199 9123 0008 8901 2",
                                         "LI21 0881 0000 2324 013A A"};
  // The upper bound is the last index of accounts. The lower-case entry and the one with letters
  // at its end also exercise the normalising.
  if (in.ConsumeBool()) creditor.IBAN = accounts[in.ConsumeIntegralInRange(0, 2)];
  const bool withDebtor = in.ConsumeBool();
  if (withDebtor) Fill(in, debtor);
  std::string amount = in.ConsumeRandomLengthString(20);
  const qrbill::Labels* languages[] = {&qrbill::kGerman, &qrbill::kFrench, &qrbill::kItalian,
                                       &qrbill::kEnglish};
  qrbill::Options options{.NotificationMessage =
                              languages[in.ConsumeIntegralInRange(0, 3)]->NotificationMessage};
  if (in.ConsumeBool()) {
    // The invoice number stays empty here; the check of the payload below expects the bill's
    // reference in its place.
    options.BillInformation =
        qrbill::BillInformation{.InvoiceNumber = {},
                                .InvoiceDate = platform::Time{instant, offset},
                                .UID = in.ConsumeRandomLengthString(12),
                                .VatRate = in.ConsumeRandomLengthString(8),
                                .PaymentTermDays = in.ConsumeIntegralInRange(0, 365)};
  }
  auto made = qrbill::New(amount, creditor, withDebtor ? &debtor : nullptr, source, options);
  if (!made) {
    FUZZ_CHECK(made.error().message.starts_with("invalid payment data: "));
    return 0;
  }
  Bill inv = *std::move(made);
  // Replaced after the record was made, so that qrContent meets texts, line breaks included, that
  // New has not seen.
  inv.AdditionalInfo = in.ConsumeRandomLengthString(140);

  FUZZ_CHECK(inv.IsQrIBAN == qrbill::isQrIBAN(qrbill::NormalizeIBAN(creditor.IBAN)));
  if (inv.IsQrIBAN) {
    CheckQRReference(inv.Reference);
  } else {
    CheckCreditorReference(inv.Reference);
  }

  auto payload = inv.qrContent();
  // Refusing the record is a valid outcome here, and there is nothing left to compare.
  if (!payload) return 0;
  std::vector<std::string> lines = Lines(*payload);
  if (inv.BillInformation.empty()) {
    FUZZ_CHECK(payload->ends_with("\r\nEPD"));
  } else {
    // The bill information is a 32nd element after the trailer. It is taken off so that the checks
    // below see 31 elements in both cases.
    FUZZ_CHECK(lines.size() == 32 && lines.back() == inv.BillInformation);
    FUZZ_CHECK(inv.BillInformation.starts_with("//S1/10/" + Compact(inv.Reference) + "/11/"));
    lines.pop_back();
  }
  // Has to hold before the elements are picked by index below.
  FUZZ_CHECK(lines.size() == 31);
  for (const std::string& line : lines) FUZZ_CHECK(line.find_first_of("\r\n") == line.npos);
  // Elements 0 to 10. They are compared with the record made by New, not with the texts drawn for
  // it. Elements 11 to 17 are not compared.
  const std::string expected[] = {"SPC",
                                  "0200",
                                  "1",
                                  Compact(inv.Creditor.IBAN),
                                  "S",
                                  inv.Creditor.Name,
                                  inv.Creditor.Address.Street,
                                  inv.Creditor.Address.Number,
                                  inv.Creditor.Address.ZIPCode,
                                  inv.Creditor.Address.Place,
                                  inv.Creditor.Address.Country};
  for (size_t i = 0; i < std::size(expected); ++i) FUZZ_CHECK(lines[i] == expected[i]);
  FUZZ_CHECK(lines[18] == Compact(inv.Amount));
  FUZZ_CHECK(lines[19] == "CHF");
  FUZZ_CHECK(lines[20] == (inv.noDebtor() ? "" : "S"));
  // Six debtor fields in elements 21 to 26, after the address type in element 20.
  const std::string payeeFields[] = {inv.Debtor.Name,           inv.Debtor.Address.Street,
                                     inv.Debtor.Address.Number, inv.Debtor.Address.ZIPCode,
                                     inv.Debtor.Address.Place,  inv.Debtor.Address.Country};
  for (size_t i = 0; i < std::size(payeeFields); ++i) FUZZ_CHECK(lines[21 + i] == payeeFields[i]);
  FUZZ_CHECK(lines[27] == (inv.IsQrIBAN ? "QRR" : "SCOR"));
  FUZZ_CHECK(lines[28] == Compact(inv.Reference));
  FUZZ_CHECK(lines[29] == inv.AdditionalInfo);
  FUZZ_CHECK(lines[30] == "EPD");
  return 0;
}
