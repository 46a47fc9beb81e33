#include "invoice/report.hpp"

#include <fmt/format.h>

#include <cmath>
#include <utility>

namespace invoice {

namespace {

constexpr int64_t kNanosPerHour = 3'600'000'000'000;

// Whole hours plus the remainder as a fraction, so that long durations keep
// their precision.
double Hours(platform::Duration d) {
  const int64_t whole = d.count() / kNanosPerHour;
  const int64_t rest = d.count() - whole * kNanosPerHour;
  return static_cast<double>(whole) + static_cast<double>(rest) / 3.6e12;
}

}  // namespace

platform::Duration Report::TotalDuration() const {
  platform::Duration sum{0};
  for (const auto& i : Issues) sum += i.Duration;
  return sum;
}

std::string Report::TotalAmount() const { return applyRate(TotalDuration()); }

std::string Report::applyRate(platform::Duration d) const {
  const double product = Hours(d) * Rate;
  const double quotient = product / 0.05;
  // std::round goes away from zero on halves, as Swiss rounding wants.
  const double cost = std::round(quotient) * 0.05;
  return fmt::format("{:.2f}", cost);
}

platform::Result<Report> NewReport(std::vector<Issue> issues, qrbill::Party creditor,
                                   const qrbill::Party* debtor, double rate,
                                   const platform::Clock& clock,
                                   const qrbill::ReferenceSource& source) {
  Report r{.Date = clock(),
           .Issues = std::move(issues),
           .Bill = {},
           .Rate = rate,
           .Creditor = std::move(creditor),
           .Debtor = debtor};
  r.Bill = HB_TRY(qrbill::New(r.TotalAmount(), r.Creditor, r.Debtor, source));
  return r;
}

std::string fmtDuration(platform::Duration d) { return fmt::format("{:.2f} h", Hours(d)); }

std::string fmtDate(const platform::Time& t) {
  const auto c = platform::Civil(t);
  return fmt::format("{:02}.{:02}.{:04}", c.day, c.month, c.year);
}

std::string fmtDateTime(const platform::Time& t) {
  const auto c = platform::Civil(t);
  return fmt::format("{:02}.{:02}.{:04} {:02}:{:02}", c.day, c.month, c.year, c.hour, c.minute);
}

}  // namespace invoice
