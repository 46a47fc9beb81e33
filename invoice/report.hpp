#pragma once

#include <optional>
#include <string>
#include <vector>

#include "invoice/issue.hpp"
#include "invoice/labels.hpp"
#include "invoice/terms.hpp"
#include "platform/timepoint.hpp"
#include "qrbill/bill.hpp"
#include "qrbill/party.hpp"

namespace invoice {

// The service period: the first and the last day of the billing window.
struct Period {
  platform::Time First;
  platform::Time Last;
};

// Everything one invoice document shows. A plain value owned by whoever made
// it; `Debtor` points at the caller's debtor, who must outlive the report.
struct Report {
  platform::Time Date;  // when it was made, local clock
  std::vector<Issue> Issues;
  qrbill::Bill Bill;
  double Rate = 0;  // CHF per hour
  qrbill::Party Creditor;
  const qrbill::Party* Debtor = nullptr;  // nullptr without a debtor
  invoice::Period Period;
  invoice::Terms Terms;

  // The sum of the issues' durations, computed on every call.
  platform::Duration TotalDuration() const;
  // The price of the total duration, net of VAT: "1127.50".
  std::string TotalAmount() const;
  // The VAT on TotalAmount at the terms' rate, rounded to 0.05: "91.35";
  // "0.00" without VAT.
  std::string VatAmount() const;
  // TotalAmount plus VatAmount, the amount of the bill: "1218.85".
  std::string GrossAmount() const;
  // The invoice date plus the payment term's days; none without terms.
  std::optional<platform::Time> DueDate() const;
  // The texts of the report's language.
  const invoice::Labels& Labels() const;
  // The price of a duration at Rate, rounded to 0.05: "1127.50".
  std::string applyRate(platform::Duration d) const;
};

// Builds the report at the clock's current time for the service period, with
// the QR bill for the total including VAT (a notification in the terms'
// language when it is 0.00), carrying the Swico S1 bill information when the
// terms give a VAT number or payment days. Fails on terms that CheckTerms
// refuses, and with "invalid payment data: ..." when the amount (negative,
// infinite, above 999999999.99) or a party breaks the QR-bill rules.
platform::Result<Report> NewReport(std::vector<Issue> issues, qrbill::Party creditor,
                                   const qrbill::Party* debtor, double rate,
                                   const invoice::Period& period, const invoice::Terms& terms,
                                   const platform::Clock& clock = platform::Now,
                                   const qrbill::ReferenceSource& source = {});

// The duration in hours with two decimals: "1.50 h".
std::string fmtDuration(platform::Duration d);
// The calendar date in the offset the time carries: "05.03.2025".
std::string fmtDate(const platform::Time& t);
// Date and 24-hour time in the offset the time carries: "05.03.2025 14:07".
std::string fmtDateTime(const platform::Time& t);

}  // namespace invoice
