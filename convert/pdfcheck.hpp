#pragma once

#include <string>
#include <string_view>

namespace convert {

// What is wrong with bytes that should be a whole PDF: they must begin with
// "%PDF-" and hold an "%%EOF" line within their last 1,024 bytes. Empty when
// nothing is; otherwise "an empty answer", "no PDF" or "a PDF cut short".
std::string CheckPDF(std::string_view bytes);

// The first bytes as a message shows them: at most 40, quoted, with anything
// that does not print escaped.
std::string FirstBytes(std::string_view bytes);

}  // namespace convert
