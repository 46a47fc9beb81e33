#pragma once

#include <string>
#include <string_view>

#include "pkg/invoice/report/qrbill/invoice.hpp"

namespace invoice::report::qrbill {

// The kind of payment reference: the 27-digit QR reference (with a QR-IBAN)
// or the ISO 11649 creditor reference "RF..." (with any other IBAN).
enum class ReferenceKind { QR, Creditor };

// A fresh reference in display form, made from the source's instant in UTC and
// three random digits. QR: 27 digits grouped 2 + 5x5; creditor: groups of four.
std::string generateReference(ReferenceKind kind, const ReferenceSource& source = {});

// The check digit of the modulo-10 recursive method over decimal digits.
int mod10RecursiveChecksum(std::string_view digits);

}  // namespace invoice::report::qrbill
