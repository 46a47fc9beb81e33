/*
 * Checks the bill from its record to the scanned image: the payload's lines, what New normalises
 * and fills in, the geometry of the PNG, and the refusals. A fixed clock and fixed random bytes
 * keep the references constant, so that whole texts can be compared. Made builds records through
 * New, and CheckedLines turns a record into payload lines after scanning its image. Refusal tests
 * change fields of a made record by hand, past the checks in New, to show that qrContent and GetQR
 * check again.
 */
#include "qrbill/bill.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>

#include <map>
#include <optional>
#include <vector>

#include "tests/support/payload.hpp"

namespace qrbill {
namespace {

using namespace std::chrono;

// 2025-03-14 09:26:53.123456789 UTC with the random bytes 0x12 0x34: the
// references are 20 25031 40926 53123 45678 96601 and RF34 2503 1409 2653 1234 5666 0.
const ReferenceSource kFixedSource{
    .clock =
        [] {
          return platform::Time{sys_days{2025y / March / 14} + 9h + 26min + 53s + 123456789ns, 0s};
        },
    .random =
        [] {
          // Read as one number the bytes are 0x1234 = 4660; its last three digits, 660, stand in
          // both references right after the digits of the time.
          return std::array<std::uint8_t, 2>{0x12, 0x34};
        },
};

// A regular IBAN, so bills to this creditor carry an RF reference and "SCOR". The name holds
// markup characters and an umlaut, which must reach the payload unescaped.
const qrbill::Party kCreditor{
    .Name = "Muster & Söhne <GmbH>",
    .Address = {.Street = "Bahnhofstrasse",
                .Number = "1",
                .ZIPCode = "8001",
                .Place = "Zürich",
                .Country = "CH"},
    .Contact = "info@muster.example",
    .IBAN = "CH93 0076 2011 6238 5295 7",
};

const qrbill::Party kDebtor{
    .Name = "Pia Rutschmann",
    .Address = {.Street = "Marktgasse",
                .Number = "28",
                .ZIPCode = "9400",
                .Place = "Rorschach",
                .Country = "CH"},
    .Contact = "pia@example.org",
    .IBAN = "CH5800791123000889012",
};

// A record the rules accept.
Bill Made(std::string amount, const qrbill::Party& creditor, const qrbill::Party* debtor) {
  auto inv = New(std::move(amount), creditor, debtor, kFixedSource);
  EXPECT_TRUE(inv.has_value()) << inv.error().message;
  // A failed New is reported above and gives an empty record instead of ending the program; the
  // checks that follow then fail on it.
  return inv.value_or(Bill{});
}

// The lines of a record's payload, once the payload has passed the tests' own
// reading of the rules and the QR image has been decoded back to it.
std::vector<std::string> CheckedLines(const Bill& inv) {
  const auto payload = inv.qrContent();
  EXPECT_TRUE(payload.has_value()) << payload.error().message;
  // Callers get no lines after a failure, so they assert the count before they index.
  if (!payload) return {};
  EXPECT_THAT(testing_support::PayloadFaults(*payload), testing::IsEmpty()) << *payload;
  const auto url = inv.GetQR();
  EXPECT_TRUE(url.has_value()) << url.error().message;
  const auto png = testing_support::ReadPNG(testing_support::PNGOfDataURL(url.value_or("")));
  EXPECT_TRUE(png.has_value());
  // An image that could not be read counts as no scan, which never equals the payload, so the
  // check fails without touching a missing image.
  EXPECT_EQ(png ? testing_support::ScanQR(*png) : std::nullopt, *payload);
  return testing_support::PayloadLines(*payload);
}

TEST(QRContent, WholePayload) {
  const Bill inv = Made("1127.50", kCreditor, &kDebtor);
  EXPECT_EQ(
      inv.qrContent(),
      "SPC\r\n0200\r\n1\r\nCH9300762011623852957\r\nS\r\nMuster & Söhne <GmbH>\r\n"
      "Bahnhofstrasse\r\n1\r\n8001\r\nZürich\r\nCH\r\n"
      "\r\n\r\n\r\n\r\n\r\n\r\n\r\n"
      "1127.50\r\nCHF\r\nS\r\nPia Rutschmann\r\nMarktgasse\r\n28\r\n9400\r\nRorschach\r\nCH\r\n"
      "SCOR\r\nRF34250314092653123456660\r\n\r\nEPD");
  EXPECT_EQ(CheckedLines(inv).size(), 31u);
}

std::string Repeat(std::string_view s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// The tests' own reading of the rules finds what breaks them.
TEST(QRContent, TheTestsReadingFindsFaults) {
  const auto payload = Made("1127.50", kCreditor, &kDebtor).qrContent();
  ASSERT_TRUE(payload.has_value());
  const auto good = testing_support::PayloadLines(*payload);
  ASSERT_THAT(testing_support::PayloadFaults(*payload), testing::IsEmpty());
  const std::map<int, std::string> faults[] = {
      {{4, "DE89370400440532013000"}},
      {{4, "CH9300762011623852958"}},
      {{6, std::string(71, 'x')}},
      {{10, ""}},
      {{11, "Schweiz"}},
      {{19, "-1.00"}},
      {{19, "1000000000.00"}},
      {{19, "0.00"}},
      {{22, ""}},
      {{21, ""}},
      {{28, "QRR"}},
      {{29, "RF35250314092653123456660"}},
      {{6, "Evil\r\nX"}},
      {{26, "Luzern 😀"}},
      {{31, "EPD\n"}},
      {{31, "EPD\r\n"}},
      {{31, "EPD\r\nS1/10/1"}},
      {{31, "EPD\r\n//S1/10/a/b"}},
      {{31, "EPD\r\n//S1/10/a\\b"}},
      {{31, "EPD\r\n//S1/40/0:30/10/1"}},
      {{31, "EPD\r\n//S1/10/" + std::string(141, '1')}},
  };
  for (const auto& change : faults) {
    // A fresh copy for each entry, so that no fault hides behind an earlier one.
    auto lines = good;
    for (const auto& [number, content] : change) lines[number - 1] = content;
    std::string text;
    // The last line gets no line end here, so a break after "EPD" is there only when the entry
    // itself brings one.
    for (size_t i = 0; i + 1 < lines.size(); ++i) text += lines[i] + "\r\n";
    text += lines.back();
    EXPECT_THAT(testing_support::PayloadFaults(text), testing::Not(testing::IsEmpty()))
        << change.begin()->first << ": " << change.begin()->second;
  }
}

TEST(QRContent, Lines) {
  qrbill::Party qrCreditor = kCreditor;
  // A tab, blanks and a no-break space, all of which New must drop. The escape takes exactly four
  // hex digits, so the account goes on with 0008 after U+00A0.
  qrCreditor.IBAN = "ch44\t3199 9123\u00a00008 8901 2";
  qrCreditor.Address.Country = "ch";
  qrbill::Party tricky = kCreditor;
  // The end is a backslash and the letter r, not a carriage return, which the rules would refuse.
  tricky.Name = "A&B <\"x\"> 'y'+z\\r";
  qrbill::Party longest = kCreditor;
  // Limits count characters, not bytes: 70 of these take 140 bytes in UTF-8, and the 70 euro signs
  // of the debtor's name below take 210.
  longest.Name = Repeat("Ä", 70);
  longest.Address = {Repeat("ß", 70), Repeat("é", 16), Repeat("ü", 16), Repeat("ö", 35), "li"};
  qrbill::Party longestDebtor = longest;
  longestDebtor.Name = Repeat("€", 70);
  qrbill::Party noStreet = kDebtor;
  noStreet.Address.Street = noStreet.Address.Number = "";
  // Passed by a pointer that is not null, it must give the same empty lines as no debtor at all.
  const qrbill::Party emptyDebtor{};

  struct Case {
    std::string name;
    // A reference, as the debtor is a pointer: the parties above must outlive the table.
    const qrbill::Party& creditor;
    const qrbill::Party* debtor;
    std::string amount;
    std::map<int, std::string> lines;  // 1-based line number: expected content
  };
  const Case cases[] = {
      {"no debtor",
       kCreditor,
       nullptr,
       "10.00",
       {{21, ""}, {22, ""}, {23, ""}, {24, ""}, {25, ""}, {26, ""}, {27, ""}}},
      {"a debtor with every field empty", kCreditor, &emptyDebtor, "10.00", {{21, ""}, {22, ""}}},
      {"debtor without street and number",
       kCreditor,
       &noStreet,
       "10.00",
       {{21, "S"}, {22, "Pia Rutschmann"}, {23, ""}, {24, ""}, {25, "9400"}}},
      {"blanks in IBAN and amount",
       kCreditor,
       &kDebtor,
       "1 234.50",
       {{4, "CH9300762011623852957"}, {19, "1234.50"}, {21, "S"}}},
      {"regular IBAN: creditor reference",
       kCreditor,
       &kDebtor,
       "10.00",
       {{28, "SCOR"}, {29, "RF34250314092653123456660"}}},
      {"QR-IBAN in lower case with white space: upper case, QR reference",
       qrCreditor,
       &kDebtor,
       "10.00",
       {{4, "CH4431999123000889012"},
        {11, "CH"},
        {28, "QRR"},
        {29, "202503140926531234567896601"}}},
      {"0.00: the notification",
       kCreditor,
       &kDebtor,
       "0.00",
       {{19, "0.00"}, {30, "NICHT ZUR ZAHLUNG VERWENDEN"}}},
      {"every field at its longest",
       longest,
       &longestDebtor,
       "999999999.99",
       {{6, Repeat("Ä", 70)}, {11, "LI"}, {19, "999999999.99"}, {22, Repeat("€", 70)}, {27, "LI"}}},
      {"no escaping", tricky, nullptr, "10.00", {{6, "A&B <\"x\"> 'y'+z\\r"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lines = CheckedLines(Made(c.amount, c.creditor, c.debtor));
    // Stops before the indexing below when CheckedLines returned nothing; without bill information
    // there are always 31 lines.
    ASSERT_EQ(lines.size(), 31u);
    for (const auto& [number, content] : c.lines) EXPECT_EQ(lines[number - 1], content) << number;
  }
}

// A break inside a value would add a line and shift every line after it, so that a reader would
// take one field for another. The values are set after New, which leaves the refusal to qrContent.
TEST(QRContent, RefusesLineBreaksInValues) {
  struct Case {
    std::string name;
    // Returns a reference into the record, so that one loop can overwrite a different field in
    // each case; lambdas without captures convert to this pointer.
    std::string& (*field)(Bill&);
    std::string value;
  };
  const Case cases[] = {
      {"creditor name with CR LF", [](Bill& b) -> std::string& { return b.Creditor.Name; },
       "Evil\r\nCH00\nX"},
      {"debtor place with LF", [](Bill& b) -> std::string& { return b.Debtor.Address.Place; },
       "Luzern\n"},
      {"additional information with CR", [](Bill& b) -> std::string& { return b.AdditionalInfo; },
       "a\rb"},
  };
  for (const auto& c : cases) {
    Bill inv = Made("10.00", kCreditor, &kDebtor);
    c.field(inv) = c.value;
    const auto payload = inv.qrContent();
    ASSERT_FALSE(payload.has_value()) << c.name;
    // The text stops at U+000 because the last digit differs: a line feed is U+000A, a carriage
    // return U+000D.
    EXPECT_THAT(payload.error().message,
                testing::HasSubstr("this character cannot be printed on a QR bill: U+000"))
        << c.name;
    EXPECT_FALSE(inv.GetQR().has_value()) << c.name;
  }
}

TEST(New, NormalisedAccountAndCountry) {
  qrbill::Party qrCreditor = kCreditor;
  qrCreditor.IBAN = "ch44 3199 9123 0008 8901 2";
  qrCreditor.Address.Country = "ch";
  const Bill qr = Made("5.00", qrCreditor, nullptr);
  EXPECT_TRUE(qr.IsQrIBAN);
  EXPECT_EQ(qr.Creditor.IBAN, "CH4431999123000889012");
  EXPECT_EQ(qr.Creditor.Address.Country, "CH");
  EXPECT_EQ(qr.Reference, "20 25031 40926 53123 45678 96601");
  EXPECT_TRUE(qr.noDebtor());
  EXPECT_EQ(qr.AdditionalInfo, "");

  const Bill scor = Made("0.00", kCreditor, &kDebtor);
  EXPECT_FALSE(scor.IsQrIBAN);
  EXPECT_EQ(scor.Reference, "RF34 2503 1409 2653 1234 5666 0");
  EXPECT_EQ(scor.Debtor.Address.Country, "CH");
  EXPECT_EQ(scor.Currency, "CHF");
  EXPECT_EQ(scor.AdditionalInfo, "NICHT ZUR ZAHLUNG VERWENDEN");
  EXPECT_FALSE(scor.noDebtor());
}

// The bill information is the payload's 32nd line, after "EPD" and its line
// end, with nothing after it; the notification's message is the language's.
TEST(New, BillInformationAfterTheTrailer) {
  // The invoice number given here must not show up: New overwrites it with the bill's reference,
  // without blanks. The date comes from the fixed clock and appears as 250314.
  const Options options{
      .NotificationMessage = kFrench.NotificationMessage,
      .BillInformation = BillInformation{.InvoiceNumber = "replaced by the reference",
                                         .InvoiceDate = kFixedSource.clock(),
                                         .UID = "123456788",
                                         .VatRate = "8.1",
                                         .PaymentTermDays = 30},
  };
  for (const char* amount : {"1127.50", "0.00"}) {
    // Calls New directly, since Made takes no options.
    const auto bill = New(amount, kCreditor, &kDebtor, kFixedSource, options);
    ASSERT_TRUE(bill) << bill.error().message;
    const auto payload = bill->qrContent();
    ASSERT_TRUE(payload) << payload.error().message;
    EXPECT_TRUE(payload->ends_with(
        "\r\nEPD\r\n//S1/10/RF34250314092653123456660/11/250314/30/123456788/32/8.1/40/0:30"))
        << *payload;
    const auto lines = CheckedLines(*bill);
    ASSERT_EQ(lines.size(), 32u);
    EXPECT_EQ(lines[29], amount == std::string("0.00") ? "NE PAS UTILISER POUR LE PAIEMENT" : "");
  }
  // Without bill information the payload ends with the trailer.
  const auto plain = New("10.00", kCreditor, &kDebtor, kFixedSource,
                         {.NotificationMessage = kFrench.NotificationMessage});
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->BillInformation, "");
  EXPECT_TRUE(plain->qrContent()->ends_with("\r\n\r\nEPD"));
}

// Each module a square of whole pixels, so that scaling without smoothing
// keeps its edges sharp.
TEST(GetQR, PNGOfTheCode) {
  const auto url = Made("1127.50", kCreditor, &kDebtor).GetQR();
  ASSERT_TRUE(url.has_value()) << url.error().message;
  ASSERT_TRUE(url->starts_with("data:image/png;base64,"));
  const auto png = testing_support::ReadPNG(testing_support::PNGOfDataURL(*url));
  ASSERT_TRUE(png.has_value());
  EXPECT_EQ(png->bitDepth, 1);
  EXPECT_EQ(png->colourType, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(png->width, png->height);
  EXPECT_GE(png->width, 256u);
  // Also guards the arithmetic below: a dark first pixel makes the run at least 1, and a run
  // divisible by 7 is then at least 7, so the pixels per module cannot be zero.
  ASSERT_EQ(png->gray[0], 0) << "the finder pattern starts at the corner";
  // The finder pattern's top edge is seven modules wide.
  unsigned finder = 0;
  while (finder < png->width && png->gray[finder] == 0) ++finder;
  ASSERT_EQ(finder % 7, 0u) << finder;
  // With 57 modules, for example, GetQR takes (256 + 56) / 57 = 5 pixels a module and an image 285
  // wide. The run is then 35, 35 / 7 gives 5 back, and 285 / 5 gives the 57 modules.
  const unsigned pixels = finder / 7;
  ASSERT_EQ(png->width % pixels, 0u);
  const unsigned modules = png->width / pixels;
  // QR codes have 21, 25, 29 and so on modules a side, four more with each version.
  EXPECT_EQ((modules - 17) % 4, 0u) << modules << " modules are no QR version";
  for (unsigned y = 0; y < png->height; ++y) {
    for (unsigned x = 0; x < png->width; ++x) {
      // The pixel at the module's top left corner, which every pixel of the module must equal: at
      // 5 pixels a module, x = 13 is compared with x = 10.
      const auto module = png->gray[(y - y % pixels) * png->width + (x - x % pixels)];
      ASSERT_EQ(png->gray[y * png->width + x], module) << "pixel " << x << ", " << y;
    }
  }
}

// A record filled by hand, past New, still makes no code that breaks the rules.
TEST(GetQR, RefusesARecordThatBreaksTheRules) {
  Bill huge = Made("1.00", kCreditor, nullptr);
  huge.Creditor.Name = std::string(3000, 'x');
  Bill zero = Made("1.00", kCreditor, nullptr);
  // New would have added the notification's message; set by hand, the amount stands without it.
  zero.Amount = "0.00";
  Bill partDebtor = Made("1.00", kCreditor, nullptr);
  // A house number alone: noDebtor does not look at it and still returns true, yet the record is
  // refused as a debtor with missing parts.
  partDebtor.Debtor.Address.Number = "7";
  Bill flipped = Made("1.00", kCreditor, nullptr);
  // The account stays a regular IBAN, so the flag contradicts both it and the RF reference.
  flipped.IsQrIBAN = true;
  Bill wrongDigit = Made("1.00", kCreditor, nullptr);
  wrongDigit.Reference = "RF34 2503 1409 2653 1234 5666 1";
  Bill lineBreak = Made("1.00", kCreditor, nullptr);
  // Only blanks are taken out of a reference, so the line feed stays in it and breaks its form.
  lineBreak.Reference += "\n";
  Bill unknownMessage = Made("0.00", kCreditor, nullptr);
  unknownMessage.AdditionalInfo = "NICHT BEZAHLEN";
  Bill longInformation = Made("0.00", kCreditor, nullptr);  // a message of 27 characters
  // The message and the bill information share one limit of 140 characters: 27 + 8 for "//S1/10/"
  // + 106 = 141, one too many.
  longInformation.BillInformation = "//S1/10/" + std::string(106, '1');
  Bill bareInformation = Made("1.00", kCreditor, nullptr);
  bareInformation.BillInformation = "S1/10/1";
  const struct {
    const Bill& inv;
    std::string error;
  } cases[] = {
      {huge, "invalid payment data: creditor: name: longer than 70 characters (3000)"},
      {zero,
       "invalid payment data: amount: 0.00 is a notification, which needs the message "
       "\"NICHT ZUR ZAHLUNG VERWENDEN\""},
      {flipped,
       "invalid payment data: reference: a QR reference goes with a QR-IBAN, and only there"},
      {wrongDigit,
       "invalid payment data: reference: not a creditor reference RF with valid check digits"},
      {lineBreak,
       "invalid payment data: reference: not a creditor reference RF with valid check digits"},
      {unknownMessage,
       "invalid payment data: amount: 0.00 is a notification, which needs the message "
       "\"NICHT ZUR ZAHLUNG VERWENDEN\""},
      {longInformation,
       "invalid payment data: additional information and bill information: longer than 140 "
       "characters (141)"},
      {bareInformation, "invalid payment data: bill information: does not begin with \"//\""},
      {partDebtor,
       "invalid payment data: debtor: missing name, zipCode, place, country; a debtor needs "
       "name, zipCode, place and country, or no address at all"},
  };
  for (const auto& c : cases) {
    const auto url = c.inv.GetQR();
    ASSERT_FALSE(url.has_value());
    // The whole message is compared, so GetQR must hand on the error of qrContent unchanged.
    EXPECT_EQ(url.error().message, c.error);
  }
}

}  // namespace
}  // namespace qrbill
