/*
 * Checks the payment term and VAT settings of one invoice, and gives the VAT rate as an integer
 * and as text. The count of decimals and the conversion both work on the formatted text of the
 * rate, because a double cannot hold a value such as 8.1 exactly. CheckTerms has to pass before
 * VatHundredths is called, which would otherwise round further decimals away.
 */
#include "invoice/terms.hpp"

#include <fmt/format.h>

#include <cmath>

#include "platform/quote.hpp"
#include "qrbill/billinformation.hpp"

namespace invoice {

namespace {

// The number of decimals of the rate's shortest form; 3 for any form with an
// exponent, which only rates below 0.0001 take here.
size_t Decimals(double rate) {
  const std::string text = fmt::format("{}", rate);
  if (text.find('e') != std::string::npos) return 3;
  const size_t point = text.find('.');
  // "8.125" has its point at index 1 of 5 characters, which gives 3; "8" has no point and gives 0.
  return point == std::string::npos ? 0 : text.size() - point - 1;
}

}  // namespace

platform::Result<void> CheckTerms(const Terms& terms) {
  if (terms.PaymentTermDays &&
      (*terms.PaymentTermDays < 0 || *terms.PaymentTermDays > kMaxPaymentTermDays)) {
    return platform::fail(
        fmt::format("PaymentTermDays: {} is not a whole number of days from 0 to {}",
                    *terms.PaymentTermDays, kMaxPaymentTermDays));
  }
  // NaN compares false with both bounds, so without isfinite it would pass as a rate.
  if (!std::isfinite(terms.VatRate) || terms.VatRate < 0 || terms.VatRate > 100) {
    return platform::fail(
        fmt::format("VatRate: {} is not a percentage from 0 to 100", terms.VatRate));
  }
  if (Decimals(terms.VatRate) > 2) {
    return platform::fail(
        fmt::format("VatRate: {} has more than two decimals; give the rate in percent, such as 8.1",
                    terms.VatRate));
  }
  // A number that is given gets checked even at a rate of 0.
  if (!terms.VatNumber.empty()) {
    if (auto digits = qrbill::VatNumberDigits(terms.VatNumber); !digits) {
      return platform::wrap(fmt::format("VatNumber {}", platform::Quote(terms.VatNumber)),
                            digits.error());
    }
  } else if (terms.VatRate > 0) {
    return platform::fail(fmt::format(
        "VatRate: {} % of VAT needs the creditor's VatNumber on the invoice: give it as "
        "\"VatNumber\": \"CHE-123.456.788 MWST\"",
        RateText(terms.VatRate)));
  }
  return {};
}

int64_t VatHundredths(const Terms& terms) {
  // Exact from the shortest form, which has at most two decimals.
  const std::string text = fmt::format("{:.2f}", terms.VatRate);
  // 8.1 is read as "8.10" and grows from 8 to 81 to 810.
  int64_t hundredths = 0;
  for (char c : text) {
    if (c != '.') hundredths = hundredths * 10 + (c - '0');
  }
  return hundredths;
}

std::string RateText(double rate) { return fmt::format("{}", rate); }

}  // namespace invoice
