#pragma once

// Test support: the QR bill measured on the printed page, for every way of
// printing. A table of invoices that take the slip to its limits, and the
// checks of one printed slip: word boxes from pdftotext -bbox-layout and dark
// pixels from a 300 dpi grey rendering, in millimetres from the page's top
// left corner; ZXing reads the code at 150 and 300 dpi.

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "invoice/labels.hpp"
#include "qrbill/party.hpp"

namespace testing_support {

// One invoice of the table and what its slip must look like.
struct SlipCase {
  std::string name;
  qrbill::Party creditor;
  std::optional<qrbill::Party> debtor;
  int issues = 3;
  double rate = 120;        // 0: a notification
  int page = 1;             // where the slip stands
  double valueSize = 10;    // of the payment part's information column
  bool receiptCut = false;  // a receipt address line ends with "…"
  bool terms = false;       // with VAT, the UID and payment terms
  invoice::Language language = invoice::Language::German;
};

void PrintTo(const SlipCase& c, std::ostream* os);

// The sample request; long ordinary names; names at the rules' limits, in
// ordinary words and in the widest characters; no debtor; a notification; an
// RF reference; VAT and payment terms; the slip after a table of 25 and of
// 120 issues: each in German, French, Italian and English ("Sample_fr").
std::vector<SlipCase> SlipCases();

// Prints the HTML document into the file pdf, whose folder belongs to this
// one print; reports a failure as a gtest failure.
using PrintPdf = std::function<void(const std::string& html, const std::filesystem::path& pdf)>;

// Makes the case's invoice, prints its document with print and checks the
// slip by the style guide: the titles' sizes, the labels of the case's
// language, values and code at their places, the cross, both cut lines, no
// word of the document inside the slip, and the code read back; and every
// label of the document on its pages. HOURBOOK_LAYOUT_KEEP=<folder> keeps the
// print there as <case>-<printer>.pdf.
void ExpectSlipByTheStyleGuide(const SlipCase& c, std::string_view printer, const PrintPdf& print);

}  // namespace testing_support
