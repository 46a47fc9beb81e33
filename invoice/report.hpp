#pragma once

#include <string>
#include <vector>

#include "invoice/issue.hpp"
#include "platform/timepoint.hpp"
#include "qrbill/bill.hpp"
#include "qrbill/party.hpp"

namespace invoice {

// Everything one invoice document shows. A plain value owned by whoever made
// it; `Debtor` points at the caller's debtor, who must outlive the report.
struct Report {
  platform::Time Date;  // when it was made, local clock
  std::vector<Issue> Issues;
  qrbill::Bill Bill;
  double Rate = 0;  // CHF per hour
  qrbill::Party Creditor;
  const qrbill::Party* Debtor = nullptr;  // nullptr without a debtor

  // The sum of the issues' durations, computed on every call.
  platform::Duration TotalDuration() const;
  // The price of the total duration: "1127.50".
  std::string TotalAmount() const;
  // The price of a duration at Rate, rounded to 0.05: "1127.50".
  std::string applyRate(platform::Duration d) const;
};

// Builds the report at the clock's current time, with the QR bill for the
// price of the total duration (a notification when it is 0.00). Fails with
// "invalid payment data: ..." when the amount (negative, infinite, above
// 999999999.99) or a party breaks the QR-bill rules.
platform::Result<Report> NewReport(std::vector<Issue> issues, qrbill::Party creditor,
                                   const qrbill::Party* debtor, double rate,
                                   const platform::Clock& clock = platform::Now,
                                   const qrbill::ReferenceSource& source = {});

// The duration in hours with two decimals: "1.50 h".
std::string fmtDuration(platform::Duration d);
// The calendar date in the offset the time carries: "05.03.2025".
std::string fmtDate(const platform::Time& t);
// Date and 24-hour time in the offset the time carries: "05.03.2025 14:07".
std::string fmtDateTime(const platform::Time& t);

}  // namespace invoice
