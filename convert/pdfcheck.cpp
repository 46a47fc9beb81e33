#include "convert/pdfcheck.hpp"

#include "platform/quote.hpp"

namespace convert {

namespace {

constexpr size_t kTail = 1024;

// Whether an "%%EOF" line begins within the tail.
bool EndsAsPDF(std::string_view bytes) {
  const std::string_view tail = bytes.substr(bytes.size() > kTail ? bytes.size() - kTail : 0);
  for (size_t at = tail.rfind("%%EOF"); at != tail.npos; at = tail.rfind("%%EOF", at - 1)) {
    const size_t start = bytes.size() - tail.size() + at;
    if (start == 0 || bytes[start - 1] == '\n' || bytes[start - 1] == '\r') return true;
    if (at == 0) break;
  }
  return false;
}

}  // namespace

std::string CheckPDF(std::string_view bytes) {
  if (bytes.empty()) return "an empty answer";
  if (!bytes.starts_with("%PDF-")) return "no PDF";
  if (!EndsAsPDF(bytes)) return "a PDF cut short (no %%EOF line at its end)";
  return "";
}

std::string FirstBytes(std::string_view bytes) { return platform::Quote(bytes.substr(0, 40)); }

}  // namespace convert
