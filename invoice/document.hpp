#pragma once

#include <string>

#include "invoice/report.hpp"
#include "platform/error.hpp"

namespace invoice {

// Renders the complete invoice document of the report in its language. Fails
// only when the QR bill cannot be made; then the text is empty and the error
// says why.
platform::Result<std::string> ToHTML(const Report& report);

}  // namespace invoice
