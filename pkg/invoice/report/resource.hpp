#pragma once

#include <string>
#include <vector>

#include "pkg/invoice/issue/resource.hpp"
#include "pkg/invoice/model/model.hpp"
#include "pkg/invoice/report/qrbill/invoice.hpp"
#include "platform/timepoint.hpp"

namespace invoice::report {

// Everything one invoice document shows. A plain value owned by whoever made
// it; `Client` points at the caller's debtor, who must outlive the report.
struct Report {
  platform::Time Date;  // when it was made, local clock
  std::vector<issue::Issue> Issues;
  qrbill::Invoice Invoice;
  double Rate = 0;  // CHF per hour
  model::Entity Company;
  const model::Entity* Client = nullptr;  // nullptr without a debtor

  // The sum of the issues' durations, computed on every call.
  platform::Duration Total() const;
  // The price of a duration at Rate, rounded to 0.05: "1127.50".
  std::string applyRate(platform::Duration d) const;
};

// Builds the report at the clock's current time, with the QR bill for the
// price of the total duration (a notification when it is 0.00). Fails with
// "invalid payment data: ..." when the amount (negative, infinite, above
// 999999999.99) or a party breaks the QR-bill rules.
platform::Result<Report> New(std::vector<issue::Issue> issues, model::Entity company,
                             const model::Entity* client, double rate,
                             const platform::Clock& clock = platform::Now,
                             const qrbill::ReferenceSource& source = {});

// The duration in hours with two decimals: "1.50 h".
std::string fmtDuration(platform::Duration d);
// The calendar date in the offset the time carries: "05.03.2025".
std::string fmtDate(const platform::Time& t);
// Date and 24-hour time in the offset the time carries: "05.03.2025 14:07".
std::string fmtDateTime(const platform::Time& t);

}  // namespace invoice::report
