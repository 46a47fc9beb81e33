#pragma once

#include <string_view>

namespace invoice {

// The built-in invoice document (mustache) and its style sheet, embedded at
// build time from invoice.html.mustache and invoice.css.
extern const std::string_view htmlTemplate;
extern const std::string_view style;

}  // namespace invoice
