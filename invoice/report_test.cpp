/*
 * Pins down how amounts, VAT, due dates and bill information follow from durations, rates and
 * terms. Pricing a single duration and formatting dates are checked directly; whole invoices go
 * through NewReport, which checks the terms, takes the date from the clock and builds the QR bill
 * from the gross amount. Tests that look at the invoice date pass a fixed clock, the others leave
 * the default one. Expected amounts are literal texts instead of being recomputed, so a change in
 * the order of rounding shows up as a different text.
 */
#include "invoice/report.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <map>
#include <string>

#include "tests/support/payload.hpp"

namespace invoice {
namespace {

using namespace std::chrono_literals;

// An issue with nothing but its duration set, the one field of an issue that the amounts depend
// on.
invoice::Issue Billed(platform::Duration d) {
  invoice::Issue i;
  i.Duration = d;
  return i;
}

struct PriceCase {
  platform::Duration duration;
  double rate;
  std::string price;
  std::string hours;
};

TEST(Amounts, PriceAndHoursOfADuration) {
  // The price is hours times rate, counted in steps of 0.05 and rounded to a whole step. 20
  // minutes at 100 cost 33.33, which is 666.67 steps, so 667 steps or 33.35. The hours in the last
  // column are rounded separately, to two decimals, and do not feed the price.
  const PriceCase cases[] = {
      {20min, 100, "33.35", "0.33 h"},  // quotient 666.67 rounds up
      {1min, 100, "1.65", "0.02 h"},    // cost 1.6500000000000001
      {90min, 120, "180.00", "1.50 h"},
      {10h + 15min, 110, "1127.50", "10.25 h"},
      {45min, 95, "71.25", "0.75 h"},
      {30min, 1.25, "0.65", "0.50 h"},   // quotient 12.5, away from zero
      {60min, 0.125, "0.15", "1.00 h"},  // quotient 2.5, cost 0.15000000000000002
      {-30min, 1.25, "-0.65", "-0.50 h"},
      {0ns, 100, "0.00", "0.00 h"},
      {8h, 0, "0.00", "8.00 h"},
      {1ns, 100, "0.00", "0.00 h"},
      {1'000'000h + 36s, 100, "100000001.00", "1000000.01 h"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.duration.count() << " ns at " << c.rate);
    // A bare Report is enough here, since applyRate reads only Rate.
    Report r;
    r.Rate = c.rate;
    EXPECT_EQ(r.applyRate(c.duration), c.price);
    EXPECT_EQ(fmtDuration(c.duration), c.hours);
  }
}

TEST(Amounts, TotalAndTheBilledAmount) {
  qrbill::Party creditor;
  creditor.Name = "Muster GmbH";
  creditor.Address = {"Bahnhofstrasse", "12", "8001", "Zürich", "CH"};
  creditor.IBAN = "CH93 0076 2011 6238 5295 7";
  const platform::Time at = platform::FromCivil({2025, 3, 5, 9, 30, 0, 0}, 1h);
  // The fixed clock makes the report's date comparable below.
  const auto clock = [&] { return at; };

  // Each row prices at 1.65, the amount comes from the summed 3 minutes.
  const auto made =
      NewReport({Billed(1min), Billed(1min), Billed(1min)}, creditor, nullptr, 100, {}, {}, clock);
  ASSERT_TRUE(made) << made.error().message;
  const Report& r = *made;
  EXPECT_EQ(r.TotalDuration(), 3min);
  EXPECT_EQ(r.applyRate(r.Issues[0].Duration), "1.65");
  // Adding up the three rounded rows would give 4.95 instead.
  EXPECT_EQ(r.Bill.Amount, "5.00");
  EXPECT_EQ(r.Date, at);
  EXPECT_EQ(r.Bill.Creditor.Name, "Muster GmbH");
  EXPECT_TRUE(r.Bill.noDebtor());

  qrbill::Party debtor;
  debtor.Name = "Beispiel AG";
  debtor.Address = {"Seeweg", "3a", "6003", "Luzern", "CH"};
  // No issues at all is a valid invoice: the sum starts at zero and the bill is made out for 0.00.
  const auto empty = NewReport({}, creditor, &debtor, 100, {}, {}, clock);
  ASSERT_TRUE(empty) << empty.error().message;
  EXPECT_EQ(empty->TotalDuration(), 0ns);
  EXPECT_EQ(empty->Bill.Amount, "0.00");
  // Compared by address, because the report keeps the caller's pointer; the bill's debtor is
  // compared by content.
  EXPECT_EQ(empty->Debtor, &debtor);
  EXPECT_EQ(empty->Bill.Debtor.Name, "Beispiel AG");
}

// The QR bill takes 0.01 to 999999999.99; a total of 0.00 is a notification.
TEST(Amounts, TheAmountsAQRBillTakes) {
  qrbill::Party creditor;
  creditor.Name = "Muster GmbH";
  creditor.Address = {"Bahnhofstrasse", "12", "8001", "Zürich", "CH"};
  creditor.IBAN = "CH93 0076 2011 6238 5295 7";
  const struct {
    std::string name;
    platform::Duration duration;
    double rate;
    std::string amount;  // of the bill, or the error
    std::string info;
  } cases[] = {
      {"rate 0", 8h, 0, "0.00", "NICHT ZUR ZAHLUNG VERWENDEN"},
      {"too few minutes for 5 Rappen", 1min, 1, "0.00", "NICHT ZUR ZAHLUNG VERWENDEN"},
      {"5 Rappen", 3min, 1, "0.05", ""},
      {"the largest in 5 Rappen", 1h, 999999999.95, "999999999.95", ""},
      {"1e9 for an hour", 1h, 1e9,
       "invalid payment data: amount: more than 999999999.99 CHF (1000000000.00)", ""},
      {"1e308 for 2 h", 2h, 1e308,
       "invalid payment data: amount: not an amount with two decimals: \"inf\"", ""},
      {"a negative rate", 1h, -100, "invalid payment data: amount: negative (-100.00)", ""},
  };
  // One minute at 1 costs 0.0167, a third of a 0.05 step, and rounds to nothing, while three
  // minutes are exactly one step. Two hours at 1e308 exceed the range of a double, so the amount
  // reaches the bill as the text "inf" and is refused there.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = NewReport({Billed(c.duration)}, creditor, nullptr, c.rate, {}, {});
    // One comparison serves both outcomes: an unexpected error shows its message where the amount
    // should be.
    EXPECT_EQ(r ? r->Bill.Amount : r.error().message, c.amount);
    if (r) {
      EXPECT_EQ(r->Bill.AdditionalInfo, c.info);
    }
  }
}

// A creditor that the QR-bill rules accept, so that a refusal in the tests below comes from the
// terms.
qrbill::Party Creditor() {
  qrbill::Party creditor;
  creditor.Name = "Muster GmbH";
  creditor.Address = {"Bahnhofstrasse", "12", "8001", "Zürich", "CH"};
  creditor.IBAN = "CH93 0076 2011 6238 5295 7";
  return creditor;
}

// A VAT rate is refused without a VAT number, so the cases with a rate need one like this.
constexpr const char* kVatNumber = "CHE-123.456.788 MWST";

// Each amount is rounded to 0.05 on its own: the net total from the summed
// duration, the VAT from the rounded net total, the total from the two.
TEST(Amounts, VatRoundedAtEachStep) {
  // The VAT is worked out in whole steps of 0.05 with the rate in hundredths of a percent. A net
  // of 25.00 is 500 steps; times 810 that is 405000, and divided by 10000 it leaves 40 with a rest
  // of 5000. That rest is exactly half, so the result goes up to 41 steps, or 2.05. Integers keep
  // such halves exact, where a double could land just below them.
  const struct {
    platform::Duration duration;
    double rate, vatRate;
    std::string net, vat, gross;
  } cases[] = {
      {10h, 100, 8.1, "1000.00", "81.00", "1081.00"},
      {10h, 100, 2.6, "1000.00", "26.00", "1026.00"},
      {10h, 100, 3.8, "1000.00", "38.00", "1038.00"},
      {999h, 150, 8.1, "149850.00", "12137.85", "161987.85"},
      // Halves of 5 Rappen go up: 2.025, 0.325, 0.475.
      {15min, 100, 8.1, "25.00", "2.05", "27.05"},
      {7min + 30s, 100, 2.6, "12.50", "0.35", "12.85"},
      {7min + 30s, 100, 3.8, "12.50", "0.50", "13.00"},
      // Below the half: 0.4731.
      {7min + 28200ms, 100, 3.8, "12.45", "0.45", "12.90"},
      // 1.6667 is billed 1.65, whose VAT of 0.0627 is 0.05; 1.6667 with its
      // VAT (1.73) would have given 1.75.
      {1min, 100, 3.8, "1.65", "0.05", "1.70"},
      // VAT below 2.5 Rappen is none.
      {1s, 100, 8.1, "0.05", "0.00", "0.05"},
      // A total of exactly 0.00.
      {0s, 100, 8.1, "0.00", "0.00", "0.00"},
      {8h, 0, 2.6, "0.00", "0.00", "0.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.duration.count() << " ns at " << c.rate << ", VAT " << c.vatRate);
    const auto r = NewReport({Billed(c.duration)}, Creditor(), nullptr, c.rate, {},
                             {.VatRate = c.vatRate, .VatNumber = kVatNumber});
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r->TotalAmount(), c.net);
    EXPECT_EQ(r->VatAmount(), c.vat);
    EXPECT_EQ(r->GrossAmount(), c.gross);
    // The bill is for the total including VAT; at 0.00 it only notifies.
    EXPECT_EQ(r->Bill.Amount, c.gross);
    // The notification depends on the gross amount alone, so the rows at 0.00 carry it although
    // they have a VAT rate.
    EXPECT_EQ(r->Bill.AdditionalInfo, c.gross == "0.00" ? "NICHT ZUR ZAHLUNG VERWENDEN" : "");
  }
  // Without VAT the bill is for the net total, as ever.
  const auto plain = NewReport({Billed(15min)}, Creditor(), nullptr, 100, {}, {});
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->VatAmount(), "0.00");
  EXPECT_EQ(plain->GrossAmount(), "25.00");
  EXPECT_EQ(plain->Bill.Amount, "25.00");
}

// The S1 text for each combination of the keys that bring it, read back by
// the tests' own reading of the syntax: the invoice number is the reference,
// the date the invoice date, and only the given keys add their tags.
TEST(Amounts, BillInformationForEachCombinationOfKeys) {
  // Shows up under tag 11 as 270120: year, month and day with two digits each.
  const platform::Time at = platform::FromCivil({2027, 1, 20, 9, 30, 0, 0}, 1h);
  using Tags = std::map<std::string, std::string>;
  // Absent days and 0 days differ: absent leaves tag 40 out, while 0 is a term of its own and
  // gives "0:0". Either the days or a VAT number is enough to bring the bill information. Only the
  // digits of the number reach tag 30, whatever its ending.
  const struct {
    std::optional<int64_t> days;
    double rate;
    const char* number;
    Tags expected;  // besides 10 and 11; empty: no bill information
  } cases[] = {
      {std::nullopt, 0, "", {}},
      {30, 0, "", {{"40", "0:30"}}},
      {0, 0, "", {{"40", "0:0"}}},
      {std::nullopt, 0, kVatNumber, {{"30", "123456788"}}},
      {std::nullopt, 8.1, "CHE-123.456.788 TVA", {{"30", "123456788"}, {"32", "8.1"}}},
      {365, 0, kVatNumber, {{"30", "123456788"}, {"40", "0:365"}}},
      {10, 2.6, kVatNumber, {{"30", "123456788"}, {"32", "2.6"}, {"40", "0:10"}}},
  };
  for (const auto& c : cases) {
    const Terms terms{.PaymentTermDays = c.days, .VatRate = c.rate, .VatNumber = c.number};
    const auto r = NewReport({Billed(2h)}, Creditor(), nullptr, 100, {}, terms, [&] { return at; });
    ASSERT_TRUE(r) << r.error().message;
    const auto payload = r->Bill.qrContent();
    ASSERT_TRUE(payload) << payload.error().message;
    EXPECT_THAT(testing_support::PayloadFaults(*payload), testing::IsEmpty()) << *payload;
    const auto lines = testing_support::PayloadLines(*payload);
    // Without bill information the payload stops at "EPD", its 31st line, with no line end after
    // it. The bill information adds a 32nd line.
    if (c.expected.empty()) {
      EXPECT_EQ(lines.size(), 31u) << *payload;
      EXPECT_TRUE(payload->ends_with("\r\nEPD")) << *payload;
      continue;
    }
    ASSERT_EQ(lines.size(), 32u) << *payload;
    EXPECT_EQ(lines[30], "EPD");
    const auto read = testing_support::ReadBillInformation(lines[31]);
    ASSERT_TRUE(read) << lines[31];
    Tags tags;
    for (const auto& [tag, value] : *read) {
      // A map alone would hide a repeated tag, so each insertion must succeed.
      EXPECT_TRUE(tags.emplace(tag, value).second) << "tag " << tag << " twice: " << lines[31];
    }
    Tags expected = c.expected;
    // The reference is taken from the bill because no fixed source is passed in. Its blanks are
    // removed first, since the tag holds it without them.
    std::string reference = r->Bill.Reference;
    std::erase(reference, ' ');
    expected["10"] = reference;
    expected["11"] = "270120";
    EXPECT_EQ(tags, expected) << lines[31];
  }
}

// A notification speaks the invoice's language, in the payment part and the code.
TEST(Amounts, NotificationInTheInvoicesLanguage) {
  const struct {
    Language language;
    const char* message;
  } cases[] = {
      {Language::German, "NICHT ZUR ZAHLUNG VERWENDEN"},
      {Language::French, "NE PAS UTILISER POUR LE PAIEMENT"},
      {Language::Italian, "NON UTILIZZARE PER IL PAGAMENTO"},
      {Language::English, "DO NOT USE FOR PAYMENT"},
  };
  for (const auto& c : cases) {
    // A rate of 0 brings the total to 0.00, which turns the bill into a notification.
    const auto r = NewReport({Billed(1h)}, Creditor(), nullptr, 0, {}, {.Language = c.language});
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r->Bill.AdditionalInfo, c.message);
    // A failed payload becomes an empty text here, which the line count below then reports.
    const auto lines = testing_support::PayloadLines(r->Bill.qrContent().value_or(""));
    ASSERT_EQ(lines.size(), 31u);
    // Index 29 is the line just before "EPD".
    EXPECT_EQ(lines[29], c.message);
  }
}

// Counted in calendar days from the invoice date, across months, years and
// a leap day, in the date's own offset.
TEST(Amounts, DueDate) {
  // From 21 December, 10 days reach the end of the month and the other 20 lead to 20 January. The
  // 28 February rows differ only by year: 2028 has a 29th, 2027 goes on to 1 March. The row at
  // 23:59 with 0 days stays on its own date.
  const struct {
    platform::CivilTime date;
    int64_t days;
    std::string due;
  } cases[] = {
      {{2026, 12, 21, 9, 30, 0, 0}, 30, "20.01.2027"},
      {{2026, 12, 21, 23, 59, 0, 0}, 0, "21.12.2026"},
      {{2028, 2, 28, 9, 0, 0, 0}, 1, "29.02.2028"},
      {{2027, 2, 28, 9, 0, 0, 0}, 1, "01.03.2027"},
      {{2026, 1, 1, 0, 0, 0, 0}, 365, "01.01.2027"},
  };
  for (const auto& c : cases) {
    const platform::Time at = platform::FromCivil(c.date, 1h);
    const auto r = NewReport({}, Creditor(), nullptr, 100, {}, {.PaymentTermDays = c.days},
                             [&] { return at; });
    ASSERT_TRUE(r) << r.error().message;
    ASSERT_TRUE(r->DueDate());
    EXPECT_EQ(fmtDate(*r->DueDate()), c.due) << c.days;
  }
  const auto none = NewReport({}, Creditor(), nullptr, 100, {}, {});
  ASSERT_TRUE(none);
  // Without a payment term there is no due date at all, unlike 0 days, which gives the invoice
  // date itself.
  EXPECT_FALSE(none->DueDate());
}

// NewReport runs the same CheckTerms as FromJSON, so terms built in code meet the same rules as
// those read from a file. The rows cover a rate without a number, 366 days (365 is accepted
// above), rates that are not finite, and a number with an unknown ending.
TEST(Amounts, RefusesTermsThatTheRequestWouldRefuse) {
  const struct {
    std::optional<int64_t> days;
    double rate;
    const char* number;
  } refused[] = {
      {std::nullopt, 8.1, ""},
      {366, 0, ""},
      {std::nullopt, std::numeric_limits<double>::quiet_NaN(), kVatNumber},
      {std::nullopt, std::numeric_limits<double>::infinity(), kVatNumber},
      {std::nullopt, 0, "CHE-123.456.788 XYZ"},
  };
  for (const auto& c : refused) {
    const Terms terms{.PaymentTermDays = c.days, .VatRate = c.rate, .VatNumber = c.number};
    EXPECT_FALSE(NewReport({Billed(1h)}, Creditor(), nullptr, 100, {}, terms)) << c.number;
  }
}

// Dates print in the time's own offset, not in UTC or the machine's zone. Seconds are cut off and
// not rounded: 14:07:59.999999999 prints as 14:07.
TEST(Amounts, DatesInTheOffsetTheTimeCarries) {
  const struct {
    platform::CivilTime at;
    std::chrono::seconds offset;
    std::string date, dateTime;
  } cases[] = {
      {{2025, 11, 9, 8, 5, 0, 0}, 0s, "09.11.2025", "09.11.2025 08:05"},
      {{2025, 3, 5, 14, 7, 59, 999'999'999}, 1h, "05.03.2025", "05.03.2025 14:07"},
      {{2025, 12, 31, 23, 30, 0, 0}, -5h, "31.12.2025", "31.12.2025 23:30"},
  };
  for (const auto& c : cases) {
    const auto t = platform::FromCivil(c.at, c.offset);
    EXPECT_EQ(fmtDate(t), c.date);
    EXPECT_EQ(fmtDateTime(t), c.dateTime);
    // The same instant in UTC is another calendar day here.
    if (c.offset < 0s) {
      // 23:30 at five hours behind UTC is 04:30 on the next day there, which also moves the year.
      EXPECT_EQ(fmtDate(platform::InUTC(t)), "01.01.2026");
    }
  }
}

}  // namespace
}  // namespace invoice
