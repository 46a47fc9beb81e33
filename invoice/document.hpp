#pragma once

#include <string>

#include "invoice/report.hpp"
#include "platform/error.hpp"

namespace invoice {

// Renders the complete German invoice document of the report. Fails only when
// the QR bill cannot be made; then the text is empty and the error says why.
platform::Result<std::string> ToHTML(const Report& report);

}  // namespace invoice
