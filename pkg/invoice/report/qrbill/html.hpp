#pragma once

#include <string_view>

#include "pkg/invoice/model/model.hpp"
#include "platform/htmltemplate.hpp"

namespace invoice::report::qrbill {

// A party's fields under the names that the payment part's and the document's
// templates use: Name, Street, Number, ZIPCode, Place and Contact.
platform::TemplateData PartyData(const model::Entity& party);

// The built-in texts of the payment part: its mustache template with the
// partial of the three detail blocks, its style sheet and the two inline SVG images.
extern const std::string_view htmlTemplate;
extern const std::string_view kPaymentDetails;
extern const std::string_view style;
extern const std::string_view chCross;
extern const std::string_view scissors;

}  // namespace invoice::report::qrbill
