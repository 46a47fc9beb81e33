#pragma once

#include <string>
#include <string_view>

#include "invoice/report.hpp"
#include "invoice/window.hpp"
#include "platform/error.hpp"
#include "platform/timepoint.hpp"

namespace app {

// What create -n prints: the billing window (its end is now when it has
// none), a table of the billed issues (repository, issue, title, duration,
// amount) and the totals: net, and with VAT the VAT and the total including it.
std::string PreviewTable(const invoice::Report& report, const invoice::Window& window,
                         const platform::Time& now);

// The summary after a successful run: "invoice RF18 5390 0754 7034: 3
// issues, 3.50 h, CHF 420.00, written to out.pdf", the amount billed (with
// VAT included), destination being the words after the amount.
std::string Summary(const invoice::Report& report, std::string_view destination);

// Whether a file can be made at path: its folder exists and may be written.
// Fails with "the folder missing of missing/x.html does not exist" or "...
// cannot be written: Permission denied".
platform::Result<void> CheckFolder(const std::string& path);

}  // namespace app
