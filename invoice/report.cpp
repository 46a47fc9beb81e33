#include "invoice/report.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <utility>

#include "qrbill/billinformation.hpp"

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

// The price of a duration at the rate in units of 0.05, rounded: first the
// product, then the quotient. std::round goes away from zero on halves, as
// Swiss rounding wants.
double Nickels(platform::Duration d, double rate) {
  const double product = Hours(d) * rate;
  const double quotient = product / 0.05;
  return std::round(quotient);
}

std::string Money(double nickels) { return fmt::format("{:.2f}", nickels * 0.05); }

// Whole nickels below this bound (45 trillion francs, far above the bill's
// limit) are exact in a double, and their product with a rate in hundredths
// of a percent fits 64 bits.
constexpr double kExactNickels = 9e14;

// The VAT on a net amount in nickels, in nickels, rounded half away from zero.
double VatNickels(double net, int64_t hundredths) {
  if (std::fabs(net) >= kExactNickels) {
    return std::round(net * static_cast<double>(hundredths) / 1e4);
  }
  const int64_t product = static_cast<int64_t>(net) * hundredths;
  int64_t vat = product / 10000;
  const int64_t rest = product % 10000;
  if (rest >= 5000) ++vat;
  if (rest <= -5000) --vat;
  return static_cast<double>(vat);
}

}  // namespace

platform::Duration Report::TotalDuration() const {
  platform::Duration sum{0};
  for (const auto& i : Issues) sum += i.Duration;
  return sum;
}

std::string Report::TotalAmount() const { return applyRate(TotalDuration()); }

std::string Report::VatAmount() const {
  return Money(VatNickels(Nickels(TotalDuration(), Rate), VatHundredths(Terms)));
}

std::string Report::GrossAmount() const {
  if (Terms.VatRate == 0) return TotalAmount();
  const double net = Nickels(TotalDuration(), Rate);
  return Money(net + VatNickels(net, VatHundredths(Terms)));
}

std::optional<platform::Time> Report::DueDate() const {
  if (!Terms.PaymentTermDays) return std::nullopt;
  namespace chr = std::chrono;
  platform::CivilTime c = platform::Civil(Date);
  const chr::year_month_day due{
      chr::sys_days{chr::year{static_cast<int>(c.year)} / c.month / c.day} +
      chr::days{*Terms.PaymentTermDays}};
  c.year = static_cast<int>(due.year());
  c.month = static_cast<int>(static_cast<unsigned>(due.month()));
  c.day = static_cast<int>(static_cast<unsigned>(due.day()));
  return platform::FromCivil(c, Date.offset);
}

const Labels& Report::Labels() const { return LabelsOf(Terms.Language.value_or(Language::German)); }

std::string Report::applyRate(platform::Duration d) const { return Money(Nickels(d, Rate)); }

platform::Result<Report> NewReport(std::vector<Issue> issues, qrbill::Party creditor,
                                   const qrbill::Party* debtor, double rate,
                                   const invoice::Period& period, const invoice::Terms& terms,
                                   const platform::Clock& clock,
                                   const qrbill::ReferenceSource& source) {
  HB_TRY(CheckTerms(terms));
  Report r{.Date = clock(),
           .Issues = std::move(issues),
           .Bill = {},
           .Rate = rate,
           .Creditor = std::move(creditor),
           .Debtor = debtor,
           .Period = period,
           .Terms = terms};
  qrbill::Options options{.NotificationMessage = r.Labels().Bill.NotificationMessage};
  if (!terms.VatNumber.empty() || terms.PaymentTermDays) {
    options.BillInformation = qrbill::BillInformation{
        .InvoiceDate = r.Date,
        .UID = terms.VatNumber.empty() ? "" : HB_TRY(qrbill::VatNumberDigits(terms.VatNumber)),
        .VatRate = terms.VatRate > 0 ? RateText(terms.VatRate) : "",
        .PaymentTermDays = terms.PaymentTermDays
                               ? std::optional<int>(static_cast<int>(*terms.PaymentTermDays))
                               : std::nullopt};
  }
  r.Bill = HB_TRY(qrbill::New(r.GrossAmount(), r.Creditor, r.Debtor, source, options));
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
