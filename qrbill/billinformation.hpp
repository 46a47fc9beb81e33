#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/error.hpp"
#include "platform/timepoint.hpp"

namespace qrbill {

// The Swico S1 bill information: the structured part of the payload's last
// element, which banking software shows and books from.
struct BillInformation {
  std::string InvoiceNumber = {};                  // tag 10
  std::optional<platform::Time> InvoiceDate = {};  // 11: YYMMDD in the time's own offset
  std::string UID = {};                            // 30: the creditor's UID, its 9 digits
  std::string VatRate = {};                        // 32: one rate for the whole amount: "8.1"
  std::optional<int> PaymentTermDays = {};         // 40: the whole amount within so many days
};

// "//S1/10/RF18.../11/270120/30/123456788/32/8.1/40/0:30": the tags that have
// values, in this order, "/" and "\" within values escaped with "\"; empty
// when no tag has a value.
std::string S1Text(const BillInformation& information);

// The 9 digits of a Swiss VAT number written "CHE-123.456.788 MWST" (the
// suffix MWST, TVA, IVA or VAT), its last digit checked by the UID's modulus
// 11 rule. Fails with "not a UID with its VAT suffix, such as CHE-123.456.788
// MWST" or "the check digit does not match: ...".
platform::Result<std::string> VatNumberDigits(std::string_view vatNumber);

}  // namespace qrbill
