#include "invoice/report.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace invoice {
namespace {

using namespace std::chrono_literals;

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
  const auto clock = [&] { return at; };

  // Each row prices at 1.65, the amount comes from the summed 3 minutes.
  const auto made =
      NewReport({Billed(1min), Billed(1min), Billed(1min)}, creditor, nullptr, 100, {}, {}, clock);
  ASSERT_TRUE(made) << made.error().message;
  const Report& r = *made;
  EXPECT_EQ(r.TotalDuration(), 3min);
  EXPECT_EQ(r.applyRate(r.Issues[0].Duration), "1.65");
  EXPECT_EQ(r.Bill.Amount, "5.00");
  EXPECT_EQ(r.Date, at);
  EXPECT_EQ(r.Bill.Creditor.Name, "Muster GmbH");
  EXPECT_TRUE(r.Bill.noDebtor());

  qrbill::Party debtor;
  debtor.Name = "Beispiel AG";
  debtor.Address = {"Seeweg", "3a", "6003", "Luzern", "CH"};
  const auto empty = NewReport({}, creditor, &debtor, 100, {}, {}, clock);
  ASSERT_TRUE(empty) << empty.error().message;
  EXPECT_EQ(empty->TotalDuration(), 0ns);
  EXPECT_EQ(empty->Bill.Amount, "0.00");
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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = NewReport({Billed(c.duration)}, creditor, nullptr, c.rate, {}, {});
    EXPECT_EQ(r ? r->Bill.Amount : r.error().message, c.amount);
    if (r) {
      EXPECT_EQ(r->Bill.AdditionalInfo, c.info);
    }
  }
}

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
      EXPECT_EQ(fmtDate(platform::InUTC(t)), "01.01.2026");
    }
  }
}

}  // namespace
}  // namespace invoice
