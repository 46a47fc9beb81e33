#pragma once

#include <string_view>

namespace invoice::report::qrbill {

// The built-in texts of the payment part: its mustache template with the
// partial of the three detail blocks, its style sheet and the two inline SVG images.
extern const std::string_view htmlTemplate;
extern const std::string_view paymentDetails;
extern const std::string_view style;
extern const std::string_view chCross;
extern const std::string_view scissors;

}  // namespace invoice::report::qrbill
