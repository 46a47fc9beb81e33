#pragma once

#include <string_view>

namespace qrbill {

// The built-in texts of the payment part, embedded at build time from the
// files of the same names beside this header.

// Its mustache template (qrbill.html.mustache).
extern const std::string_view htmlTemplate;
// The partial of the information column, shared by the receipt and the
// payment part: account and creditor, reference, additional information (the
// payment part's only) and the debtor or a blank field, each from lines laid
// out beforehand (payment-details.html.mustache).
extern const std::string_view kPaymentDetails;
// Its style sheet, every rule scoped by the root class so that it touches
// nothing else in the document (qrbill.css).
extern const std::string_view style;
// The two inline SVG images (swiss-cross.svg, scissors.svg, the scissors drawn
// rather than a character of some font); they end without a line feed, as
// they stand inline.
extern const std::string_view chCross;
extern const std::string_view scissors;

}  // namespace qrbill
