#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "invoice/labels.hpp"
#include "platform/error.hpp"

namespace invoice {

// What a request sets for one invoice besides the issues, the parties and the
// rate: the language, the payment terms and VAT.
struct Terms {
  std::optional<invoice::Language> Language = {};  // German when absent
  std::optional<int64_t> PaymentTermDays = {};     // 0 to 365; no terms when absent
  double VatRate = 0;                              // percent, such as 8.1; 0 without VAT
  std::string VatNumber = {};                      // the creditor's UID: "CHE-123.456.788 MWST"

  friend bool operator==(const Terms&, const Terms&) = default;
};

inline constexpr int64_t kMaxPaymentTermDays = 365;

// Checks the terms as a request gives them; each error names the key:
// "PaymentTermDays: 400 is not a whole number of days from 0 to 365",
// "VatRate: -1 is not a percentage from 0 to 100", "VatRate: 8.125 has more
// than two decimals; ...", "VatNumber \"CHE-123\": not a UID with its VAT
// suffix, ...", "VatRate: 8.1 % of VAT needs the creditor's VatNumber ...".
platform::Result<void> CheckTerms(const Terms& terms);

// The VAT rate in hundredths of a percent (8.1 gives 810) of terms that pass
// CheckTerms.
int64_t VatHundredths(const Terms& terms);

// The rate as the invoice writes it, in its shortest form: "8.1", "2.6", "100".
std::string RateText(double rate);

}  // namespace invoice
