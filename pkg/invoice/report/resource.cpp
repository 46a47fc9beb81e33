/*
 * Builds a report by moving the issues in, summing their durations, pricing that sum and passing
 * the price on as text to make the QR bill. One hour conversion serves both prices and printed
 * durations, so the two rest on the same figure. The date functions only lay out the calendar
 * fields they get from the time.
 */
#include "pkg/invoice/report/resource.hpp"

#include <fmt/format.h>

#include <cmath>
#include <utility>

namespace invoice::report {

namespace {

constexpr int64_t nanosPerHour = 3'600'000'000'000;

// Whole hours plus the remainder as a fraction, so that long durations keep
// their precision.
double hours(platform::Duration d) {
  // Ninety minutes are 5.4e12 ns: whole is 1, rest is 1.8e12, and the result 1.5.
  const int64_t whole = d.count() / nanosPerHour;
  const int64_t rest = d.count() - whole * nanosPerHour;
  return static_cast<double>(whole) + static_cast<double>(rest) / 3.6e12;
}

}  // namespace

platform::Duration Report::Total() const {
  platform::Duration sum{0};
  for (const auto& i : Issues) sum += i.Duration;
  return sum;
}

std::string Report::applyRate(platform::Duration d) const {
  // Rounds to the nearest multiple of 0.05 by counting such steps: 10.03 is 200.6 steps, becomes
  // 201 and prints as "10.05".
  const double product = hours(d) * Rate;
  const double quotient = product / 0.05;
  // std::round goes away from zero on halves, as Swiss rounding wants.
  const double cost = std::round(quotient) * 0.05;
  return fmt::format("{:.2f}", cost);
}

platform::Result<Report> New(std::vector<issue::Issue> issues, model::Entity company,
                             const model::Entity* client, double rate, const platform::Clock& clock,
                             const qrbill::ReferenceSource& source) {
  Report r{.Date = clock(),
           .Issues = std::move(issues),
           .Invoice = {},
           .Rate = rate,
           .Company = std::move(company),
           .Client = client};
  // The issues must be in r already, since Total reads them there. The sum is priced once: three
  // parts of 0.02 give 0.05 together, but 0.00 when rounded one by one.
  r.Invoice = HB_TRY(qrbill::New(r.applyRate(r.Total()), r.Company, r.Client, source));
  return r;
}

std::string fmtDuration(platform::Duration d) { return fmt::format("{:.2f} h", hours(d)); }

std::string fmtDate(const platform::Time& t) {
  const auto c = platform::Civil(t);
  return fmt::format("{:02}.{:02}.{:04}", c.day, c.month, c.year);
}

std::string fmtDateTime(const platform::Time& t) {
  const auto c = platform::Civil(t);
  return fmt::format("{:02}.{:02}.{:04} {:02}:{:02}", c.day, c.month, c.year, c.hour, c.minute);
}

}  // namespace invoice::report
