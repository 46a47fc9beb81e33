#include "tests/support/slip.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>
#include <tuple>

#include "invoice/document.hpp"
#include "invoice/report.hpp"
#include "invoice/request.hpp"
#include "platform/reader.hpp"
#include "qrbill/slip.hpp"
#include "tests/support/pdf.hpp"
#include "tests/support/process.hpp"

namespace testing_support {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr double kMillimetresPerPoint = 25.4 / 72;
// A Liberation Sans word box is ascent plus descent high.
constexpr double kBoxPerSize = 1.117;
constexpr double kTolerance = 0.5;  // mm
constexpr double kSlipTop = 192;    // mm
constexpr double kReceiptRight = 62;

// A rectangle in millimetres.
struct Rect {
  double x0, y0, x1, y1;
};

// A phrase on the page: its box in millimetres and the size of its type.
struct Text {
  Rect box;
  double size;  // pt
};

Rect InMillimetres(const Word& w) {
  return {w.xMin * kMillimetresPerPoint, w.yMin * kMillimetresPerPoint,
          w.xMax * kMillimetresPerPoint, w.yMax * kMillimetresPerPoint};
}

std::vector<std::string> SplitBlanks(std::string_view s) {
  std::vector<std::string> out;
  std::istringstream in{std::string(s)};
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Every place where the phrase's words stand in a row on one line, each
// within 3 mm of the one before.
std::vector<Text> FindPhrase(const Page& page, std::string_view phrase) {
  const auto tokens = SplitBlanks(phrase);
  std::vector<Text> found;
  for (const auto* first : page.find(tokens.front())) {
    Rect box = InMillimetres(*first);
    bool whole = true;
    for (size_t t = 1; t < tokens.size() && whole; ++t) {
      whole = false;
      for (const auto* next : page.find(tokens[t])) {
        const Rect r = InMillimetres(*next);
        if (std::abs(r.y0 - box.y0) < 0.2 && r.x0 > box.x1 && r.x0 - box.x1 < 3) {
          box.x1 = r.x1;
          whole = true;
          break;
        }
      }
    }
    if (whole) {
      found.push_back({box, (first->yMax - first->yMin) / kBoxPerSize});
    }
  }
  return found;
}

// The one phrase in the receipt (left of the vertical cut) or in the payment part.
std::optional<Text> InPart(const Page& page, std::string_view phrase, bool receipt) {
  std::optional<Text> out;
  for (const auto& t : FindPhrase(page, phrase)) {
    if (t.box.y0 < kSlipTop || (t.box.x0 < kReceiptRight) != receipt) continue;
    EXPECT_FALSE(out) << "\"" << phrase << "\" twice in the "
                      << (receipt ? "receipt" : "payment part");
    out = t;
  }
  EXPECT_TRUE(out) << "\"" << phrase << "\" not on one line in the "
                   << (receipt ? "receipt" : "payment part");
  return out;
}

const char* const kTitles[] = {
    "Login mit Passkeys",
    "Export der Zeiterfassung als CSV",
    "Fehler beim Speichern langer Kommentare beheben, wenn der Browser die Sitzung "
    "inzwischen verloren hat",
    "Dunkles Farbschema",
    "Suche nach Kunden & Projekten",
};

invoice::Issue MakeIssue(int index) {
  invoice::Issue i;
  i.Index = index;
  i.Title = kTitles[index % std::size(kTitles)];
  i.Body = fmt::format("```info\nduration: 1h\n```\nUmgesetzt wie besprochen, siehe #{}.", index);
  i.Duration = 15min * (index % 7 + 1);
  i.Closed = platform::FromCivil({2025, 2, index % 28 + 1, 16, 45, 0, 0}, 1h);
  i.Repository = "acme-web";
  return i;
}

std::string Repeat(std::string_view s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

invoice::Request SampleRequest() {
  auto file = platform::FileReader::Open(HOURBOOK_SOURCE_DIR "/examples/request.json");
  EXPECT_TRUE(file) << file.error().message;
  auto request = invoice::FromJSON(*file);
  EXPECT_TRUE(request) << request.error().message;
  return request.value_or(invoice::Request{});
}

void ExpectNear(double measured, double expected, std::string_view what) {
  EXPECT_NEAR(measured, expected, kTolerance) << what;
}

// The box of the dark pixels in a region; none when it has none.
std::optional<Rect> DarkBox(const GrayImage& image, Rect region) {
  const double px = image.dpi / 25.4;
  std::optional<Rect> box;
  for (int y = int(region.y0 * px); y < int(region.y1 * px); ++y) {
    for (int x = int(region.x0 * px); x < int(region.x1 * px); ++x) {
      if (image.at(x, y) >= 128) continue;
      const Rect p{x / px, y / px, (x + 1) / px, (y + 1) / px};
      if (!box) box = p;
      box = Rect{std::min(box->x0, p.x0), std::min(box->y0, p.y0), std::max(box->x1, p.x1),
                 std::max(box->y1, p.y1)};
    }
  }
  return box;
}

// How far the run of pixels like the one at (x, y) reaches from there, in
// millimetres, stepping by (dx, dy) pixels.
double Reach(const GrayImage& image, double x, double y, int dx, int dy) {
  const double px = image.dpi / 25.4;
  int cx = int(x * px), cy = int(y * px);
  const bool dark = image.at(cx, cy) < 128;
  int steps = 0;
  while (cx + dx >= 0 && cy + dy >= 0 && cx + dx < image.width && cy + dy < image.height &&
         (image.at(cx + dx, cy + dy) < 128) == dark) {
    cx += dx, cy += dy, ++steps;
  }
  return (steps + 0.5) / px;
}

// The text with its no-break spaces as blanks, as the page's words are compared.
std::string Blanks(std::string_view text) {
  constexpr std::string_view kNoBreak = "\u00A0";
  std::string out;
  for (size_t at = 0; at < text.size();) {
    if (text.substr(at).starts_with(kNoBreak)) {
      out += ' ';
      at += kNoBreak.size();
    } else {
      out += text[at++];
    }
  }
  return out;
}

// One case's invoice, printed: its report, the PDF and the PDF's pages.
class PrintedSlip {
 public:
  explicit PrintedSlip(const SlipCase& c) : case_(c) {}

  // Makes the case's document and prints it.
  void Print(std::string_view printer, const PrintPdf& print) {
    const SlipCase& c = case_;
    std::vector<invoice::Issue> issues;
    for (int i = 1; i <= c.issues; ++i) issues.push_back(MakeIssue(i));
    const invoice::Period february{.First = platform::FromCivil({2025, 2, 5, 9, 0, 0, 0}, 1h),
                                   .Last = platform::FromCivil({2025, 3, 5, 9, 0, 0, 0}, 1h)};
    invoice::Terms terms{.Language = c.language};
    if (c.terms) {
      terms.PaymentTermDays = 30;
      terms.VatRate = 8.1;
      terms.VatNumber = "CHE-123.456.788 MWST";
    }
    auto made = invoice::NewReport(std::move(issues), c.creditor, c.debtor ? &*c.debtor : nullptr,
                                   c.rate, february, terms, [] {
                                     return platform::FromCivil({2025, 3, 5, 9, 0, 0, 0}, 1h);
                                   });
    ASSERT_TRUE(made) << made.error().message;
    const auto html = invoice::ToHTML(*made);
    ASSERT_TRUE(html) << html.error().message;
    report_.emplace(*std::move(made));

    const fs::path folder = fs::path(temp_.path()) / "print";
    fs::create_directory(folder);
    pdf_ = folder / "invoice.pdf";
    ASSERT_NO_FATAL_FAILURE(print(*html, pdf_));
    ASSERT_TRUE(fs::is_regular_file(pdf_)) << printer << " printed no PDF";
    // To look at the prints: HOURBOOK_LAYOUT_KEEP=<folder> keeps them there.
    if (const char* keep = std::getenv("HOURBOOK_LAYOUT_KEEP")) {
      fs::copy_file(pdf_, fs::path(keep) / fmt::format("{}-{}.pdf", c.name, printer),
                    fs::copy_options::overwrite_existing);
    }
    pages_ = ReadPages(pdf_, temp_.path());
    ASSERT_GE(static_cast<int>(pages_.size()), c.page);
  }

  void CheckWords() const;
  void CheckPixels() const;

 private:
  const qrbill::Bill& bill() const { return report_->Bill; }
  const Page& page() const { return pages_[case_.page - 1]; }
  const invoice::Labels& texts() const { return invoice::LabelsOf(case_.language); }
  void CheckDocument() const;

  // The words that the slip itself shows: labels and the bill's values.
  bool OnTheSlip(std::string_view word) const {
    const qrbill::Labels& l = texts().Bill;
    for (std::string_view label :
         {l.Receipt, l.PaymentPart, l.Account, l.Reference, l.AdditionalInformation, l.PayableBy,
          l.PayableByNameAddress, l.Currency, l.Amount, l.AcceptancePoint}) {
      if (std::ranges::count(SplitBlanks(label), std::string(word)) > 0) return true;
    }
    // Receipt lines shortened with "…" and payment-part lines broken within a word.
    if (word.ends_with("…")) word.remove_suffix(std::string_view("…").size());
    const auto& b = bill();
    for (const std::string* field :
         {&b.Creditor.Name, &b.Creditor.Address.Street, &b.Creditor.Address.Number,
          &b.Creditor.Address.ZIPCode, &b.Creditor.Address.Place, &b.Debtor.Name,
          &b.Debtor.Address.Street, &b.Debtor.Address.Number, &b.Debtor.Address.ZIPCode,
          &b.Debtor.Address.Place, &b.Reference, &b.AdditionalInfo, &b.Currency}) {
      if (!word.empty() && field->find(word) != std::string::npos) return true;
    }
    const std::string amountAndIBAN =
        qrbill::GroupAmount(b.Amount) + " " + qrbill::GroupIBAN(b.Creditor.IBAN);
    return std::ranges::count(SplitBlanks(amountAndIBAN), std::string(word)) > 0;
  }

  const SlipCase& case_;
  TempDir temp_;
  fs::path pdf_;
  std::optional<invoice::Report> report_;
  std::vector<Page> pages_;
};

// The words of the slip: sizes, places, one-line values, columns.
void PrintedSlip::CheckWords() const {
  const SlipCase& c = case_;
  const Page& p = page();
  const qrbill::Labels& names = texts().Bill;

  // The slip once in the document, at the foot of its page, not scaled:
  // titles of 11 pt at their places.
  std::vector<int> slips;
  for (size_t n = 0; n < pages_.size(); ++n) {
    for (size_t k = FindPhrase(pages_[n], names.PaymentPart).size(); k > 0; --k) {
      slips.push_back(int(n) + 1);
    }
  }
  ASSERT_EQ(slips, std::vector{c.page}) << "the pages with a payment part";
  for (const auto& [title, receipt, x] :
       {std::tuple{names.Receipt, true, 5.0}, std::tuple{names.PaymentPart, false, 67.0}}) {
    const auto t = InPart(p, title, receipt);
    if (!t) continue;
    EXPECT_NEAR(t->size, 11, 0.1) << title;
    ExpectNear(t->box.x0, x, title);
    ExpectNear(t->box.y0, 197, title);
  }

  // The labels in both parts: left edge, top where the guide fixes it (0:
  // where the blocks above end) and size.
  const std::string payableBy(c.debtor ? names.PayableBy : names.PayableByNameAddress);
  const double heading = c.valueSize - 2;
  struct Label {
    std::string text;
    bool receipt;
    double x, y, size;
  };
  std::vector<Label> labels = {
      {std::string(names.Account), true, 5, 204, 6},
      {std::string(names.Reference), true, 5, 0, 6},
      {payableBy, true, 5, 0, 6},
      {std::string(names.Currency), true, 5, 260, 6},
      {std::string(names.Amount), true, 17, 260, 6},
      {std::string(names.Account), false, 118, 197, heading},
      {std::string(names.Reference), false, 118, 0, heading},
  };
  if (!bill().AdditionalInfo.empty()) {
    labels.push_back({std::string(names.AdditionalInformation), false, 118, 0, heading});
  }
  labels.push_back({payableBy, false, 118, 0, heading});
  labels.push_back({std::string(names.Currency), false, 67, 260, 8});
  labels.push_back({std::string(names.Amount), false, 82, 260, 8});
  double below[2] = {0, 0};  // the end of the block above, per part
  for (const auto& l : labels) {
    SCOPED_TRACE(fmt::format("{} in the {}", l.text, l.receipt ? "receipt" : "payment part"));
    const auto t = InPart(p, l.text, l.receipt);
    if (!t) continue;
    ExpectNear(t->box.x0, l.x, "left edge");
    if (l.y != 0) ExpectNear(t->box.y0, l.y, "top");
    if (l.x > 100 || l.x == 5) {
      EXPECT_GT(t->box.y0, below[l.receipt]) << "in the order of the guide";
      below[l.receipt] = t->box.y1;
    }
    EXPECT_NEAR(t->size, l.size, 0.1);
  }
  if (const auto a = InPart(p, names.AcceptancePoint, true)) {
    ExpectNear(a->box.x1, 57, "the acceptance point's right edge");
    ExpectNear(a->box.y0, 274, "the acceptance point's top");
    EXPECT_NEAR(a->size, 6, 0.1);
  }
  if (!bill().AdditionalInfo.empty()) {
    const auto notice = InPart(p, names.NotificationMessage, false);
    const auto label = InPart(p, names.AdditionalInformation, false);
    if (notice && label) {
      EXPECT_GT(notice->box.y0, label->box.y0 + 2);
    }
  }

  // IBAN, reference and amount each on one line, in both parts, at the
  // value sizes: 8 pt in the receipt, the case's in the payment part.
  for (const bool receipt : {true, false}) {
    SCOPED_TRACE(receipt ? "receipt" : "payment part");
    for (const std::string& value : {qrbill::GroupIBAN(bill().Creditor.IBAN), bill().Reference}) {
      if (const auto t = InPart(p, value, receipt)) {
        EXPECT_NEAR(t->size, receipt ? 8 : c.valueSize, 0.1) << value;
        ExpectNear(t->box.x0, receipt ? 5 : 118, value);
      }
    }
    const auto amount = InPart(p, qrbill::GroupAmount(bill().Amount), receipt);
    const auto currency = InPart(p, "CHF", receipt);
    if (amount && currency) {
      EXPECT_NEAR(amount->size, receipt ? 8 : 10, 0.1);
      ExpectNear(amount->box.x0, receipt ? 17 : 82, "the amount under its label");
      ExpectNear(currency->box.x0, receipt ? 5 : 67, "the currency under its label");
      EXPECT_GT(amount->box.y0, 261) << "under the labels";
    }
  }
  // The document's own total keeps its form.
  if (bill().Amount.size() > 6) {
    bool table = false;
    for (int n = 0; n < c.page; ++n) table = table || !pages_[n].find(bill().Amount).empty();
    EXPECT_TRUE(table) << bill().Amount << " in the table";
    EXPECT_NE(qrbill::GroupAmount(bill().Amount), bill().Amount);
  }

  // Every word below the top edge is the slip's, in its columns, above the
  // bottom margin; a shortened receipt line ends with "…".
  bool cut = false;
  for (const auto& w : p.words) {
    const Rect r = InMillimetres(w);
    if (r.y1 <= kSlipTop) continue;
    EXPECT_TRUE(OnTheSlip(w.text)) << "\"" << w.text << "\" in the slip at y " << r.y0;
    EXPECT_LT(r.y1, 292) << w.text;
    if (r.x0 < kReceiptRight) {
      EXPECT_GE(r.x0, 5 - 0.01) << w.text;
      EXPECT_LE(r.x1, 57 + 0.01) << w.text;
    } else if (r.x0 >= 118 - 0.01) {
      EXPECT_LE(r.x1, 205 + 0.01) << w.text;
    } else {
      EXPECT_TRUE(r.y1 < 204 || r.y0 > 259) << "\"" << w.text << "\" beside the code";
    }
    cut = cut || (r.x0 < kReceiptRight && w.text.ends_with("…"));
  }
  EXPECT_EQ(cut, c.receiptCut);

  // The document above it, and the details after it.
  std::multiset<std::string> rows;
  for (int n = 0; n < c.page; ++n) {
    for (const auto& w : pages_[n].words) rows.insert(w.text);
  }
  for (const auto& i : report_->Issues) EXPECT_EQ(rows.count(i.Shorthand()), 1u) << i.Shorthand();
  CheckDocument();
}

// Every label of the document's language on its pages, each on one line:
// the first page's above the table, the table's, the sum below it with its
// currency, the details'; with VAT its lines, the UID and the terms.
void PrintedSlip::CheckDocument() const {
  const SlipCase& c = case_;
  const invoice::Labels& t = texts();
  const auto on = [&](int from, int to, std::string_view phrase) {
    bool found = false;
    for (int n = from; n < to; ++n) found = found || !FindPhrase(pages_[n], Blanks(phrase)).empty();
    return found;
  };
  EXPECT_EQ(on(0, 1, t.BillTo), c.debtor.has_value());
  ASSERT_LT(c.page, static_cast<int>(pages_.size()));
  EXPECT_TRUE(Blanks(pages_[c.page].text()).starts_with(Blanks(t.Details)))
      << pages_[c.page].text().substr(0, 80);
  for (std::string_view label :
       {t.Invoice, t.Date, t.Period, t.Rate, t.Issue, t.Title, t.Effort, t.Price}) {
    EXPECT_TRUE(on(0, 1, label)) << label;
  }
  EXPECT_TRUE(on(0, 1, "05.02.2025 – 05.03.2025")) << "the service period";
  EXPECT_TRUE(on(0, 1, fmt::format("{:.2f} CHF", c.rate))) << "the rate";
  // (with VAT the net total's label in its place)
  EXPECT_EQ(on(0, c.page, t.Total), !c.terms) << t.Total;
  EXPECT_TRUE(on(0, c.page, report_->TotalAmount() + " CHF")) << "the total with its currency";
  EXPECT_TRUE(on(c.page, c.page + 1, t.Closed)) << t.Closed;
  if (!c.terms) return;
  EXPECT_TRUE(on(0, 1, "CHE-123.456.788 MWST")) << "the UID";
  for (std::string_view label : {t.NetTotal, t.GrossTotal, t.Terms, t.Vat}) {
    EXPECT_TRUE(on(0, c.page, label)) << label;
  }
  EXPECT_TRUE(on(0, c.page, report_->GrossAmount() + " CHF")) << "the total including VAT";
  EXPECT_TRUE(on(0, c.page, invoice::fmtDate(*report_->DueDate()))) << "the due date";
  EXPECT_EQ(bill().Amount, report_->GrossAmount());
  EXPECT_FALSE(bill().BillInformation.empty());
}

// The dark pixels of the slip: the code, the cross, the cut lines and the
// blank fields; and the code read back.
void PrintedSlip::CheckPixels() const {
  const SlipCase& c = case_;
  const auto image = RenderPage(pdf_, c.page, 300, temp_.path());
  ASSERT_TRUE(image);
  const auto& img = *image;

  // The code's modules from (67, 209) to (113, 255), alone in its quiet zone.
  const auto code = DarkBox(img, {62.4, 204, 118, 260});
  ASSERT_TRUE(code);
  ExpectNear(code->x0, 67, "code left");
  ExpectNear(code->y0, 209, "code top");
  ExpectNear(code->x1 - code->x0, 46, "code width");
  ExpectNear(code->y1 - code->y0, 46, "code height");
  for (const Rect zone : {Rect{62.4, 204, 118, 208.5}, Rect{62.4, 255.5, 118, 260},
                          Rect{62.4, 204, 66.5, 260}, Rect{113.5, 204, 118, 260}}) {
    EXPECT_FALSE(DarkBox(img, zone)) << "in the quiet zone " << zone.x0 << " " << zone.y0;
  }

  // The Swiss cross in the centre: a white cross on a black square, 7 mm
  // with its white edge (4 of 128 units each side).
  const double cx = 90, cy = 232;
  EXPECT_FALSE(img.darkAt(cx, cy));
  const double arm = 74.0 / 128 * 7;
  EXPECT_NEAR(Reach(img, cx, cy, 1, 0) + Reach(img, cx, cy, -1, 0), arm, 0.25) << "cross width";
  EXPECT_NEAR(Reach(img, cx, cy, 0, 1) + Reach(img, cx, cy, 0, -1), arm, 0.25) << "cross height";
  const double square = 120.0 / 128 * 7;
  // (beside the upper arm, on the black, out to the square's edge)
  const double ix = cx + 1.5, iy = cy - 2.5;
  ASSERT_TRUE(img.darkAt(ix, iy));
  EXPECT_NEAR(2 * (Reach(img, ix, iy, 1, 0) + 1.5), square, 0.25) << "square, right half";
  EXPECT_NEAR(2 * (Reach(img, cx - 1.5, iy, -1, 0) + 1.5), square, 0.25) << "square, left half";
  EXPECT_NEAR(2 * (Reach(img, ix, iy, 0, -1) + 2.5), square, 0.25) << "square, upper half";

  // The cut lines: across the page at y = 192, and at x = 62 down to the
  // foot, with a pair of scissors on each.
  const double px = img.dpi / 25.4;
  double across = 0, acrossAt = 0, down = 0, downAt = 0;
  for (int y = int((kSlipTop - 0.5) * px); y <= int((kSlipTop + 0.5) * px); ++y) {
    int dark = 0;
    for (int x = 0; x < img.width; ++x) dark += img.at(x, y) < 128;
    if (dark > across) across = dark, acrossAt = (y + 0.5) / px;
  }
  for (int x = int(61.5 * px); x <= int(62.5 * px); ++x) {
    int dark = 0;
    for (int y = int(kSlipTop * px) + 2; y < img.height; ++y) dark += img.at(x, y) < 128;
    if (dark > down) down = dark, downAt = (x + 0.5) / px;
  }
  EXPECT_GT(across / img.width, 0.98);
  EXPECT_NEAR(acrossAt, kSlipTop, 0.25);
  EXPECT_GT(down / (img.height - int(kSlipTop * px) - 2), 0.98);
  EXPECT_NEAR(downAt, kReceiptRight, 0.25);
  EXPECT_TRUE(DarkBox(img, {2, 190.2, 20, 191.7})) << "scissors on the horizontal line";
  EXPECT_TRUE(DarkBox(img, {60.2, 193, 61.7, 210})) << "scissors on the vertical line";
  EXPECT_FALSE(DarkBox(img, {20, 188, 210, 191.7})) << "nothing of the document near the line";

  // Without a debtor, a field of corner marks under the heading.
  if (!c.debtor) {
    for (const auto& [receipt, left, width, height] :
         {std::tuple{true, 5.0, 52.0, 20.0}, std::tuple{false, 118.0, 65.0, 25.0}}) {
      SCOPED_TRACE(receipt ? "receipt" : "payment part");
      const auto label = InPart(page(), texts().Bill.PayableByNameAddress, receipt);
      ASSERT_TRUE(label);
      const auto field = DarkBox(
          img, {left - 0.5, label->box.y1 + 0.1, left + width + 0.5, label->box.y1 + height + 2});
      ASSERT_TRUE(field);
      ExpectNear(field->x0, left, "field left");
      ExpectNear(field->x1 - field->x0, width, "field width");
      ExpectNear(field->y1 - field->y0, height, "field height");
      EXPECT_FALSE(DarkBox(img, {left + 5, field->y0, left + width - 5, field->y1}))
          << "corner marks, no frame";
    }
  }

  // ZXing reads the printed code at 150 and at 300 dpi.
  const auto payload = bill().qrContent();
  ASSERT_TRUE(payload);
  const auto coarse = RenderPage(pdf_, c.page, 150, temp_.path());
  ASSERT_TRUE(coarse);
  EXPECT_EQ(ReadQR(*coarse), *payload) << "at 150 dpi";
  EXPECT_EQ(ReadQR(img), *payload) << "at 300 dpi";
}

}  // namespace

void PrintTo(const SlipCase& c, std::ostream* os) { *os << c.name; }

std::vector<SlipCase> SlipCases() {
  const invoice::Request sample = SampleRequest();
  qrbill::Party longCreditor = sample.Creditor;
  longCreditor.Name = "Muster Software und Beratung GmbH";
  const qrbill::Party longDebtor{
      .Name = "Genossenschaft Wohnen und Arbeiten im Seefeld",
      .Address = {"Untere Bahnhofstrasse", "3a", "6003", "Rapperswil-Jona", "CH"},
      .Contact = "Frau R. Muster",
      .IBAN = ""};
  // Ordinary words and the widest characters, each field at its longest.
  qrbill::Party limitCreditor = sample.Creditor;
  limitCreditor.Name = "Stiftung für Kunst, Kultur und Geschichte der Stadt und Region Zürichs";
  limitCreditor.Address = {"Uferpromenade entlang dem alten Hafen und den Anlagen beim Seebad Enge",
                           "Gebäude 12b-1400", "8008 Postfach 12",
                           "Rapperswil-Jona am oberen Zürichsee", "CH"};
  const qrbill::Party widest{
      .Name = Repeat("Œ@", 35),
      .Address = {Repeat("@Æ", 35), Repeat("@", 16), Repeat("Æ", 16), Repeat("@", 35), "LI"},
      .Contact = "",
      .IBAN = ""};
  qrbill::Party widestCreditor = widest;
  widestCreditor.Name = Repeat("@Œ", 35);
  widestCreditor.IBAN = sample.Creditor.IBAN;
  qrbill::Party creditorReference = sample.Creditor;
  creditorReference.IBAN = "CH93 0076 2011 6238 5295 7";
  const std::vector<SlipCase> cases = {
      {.name = "Sample", .creditor = sample.Creditor, .debtor = sample.Debtor},
      {.name = "LongOrdinaryNames",
       .creditor = longCreditor,
       .debtor = longDebtor,
       .receiptCut = true},
      {.name = "NamesAtTheLimits",
       .creditor = limitCreditor,
       .debtor = widest,
       .page = 2,
       .valueSize = 8,
       .receiptCut = true},
      {.name = "WidestCharactersAtTheLimitsWithANotification",
       .creditor = widestCreditor,
       .debtor = widest,
       .rate = 0,
       .page = 2,
       .valueSize = 8,
       .receiptCut = true},
      {.name = "NoDebtor", .creditor = sample.Creditor, .debtor = std::nullopt},
      {.name = "Notification", .creditor = sample.Creditor, .debtor = sample.Debtor, .rate = 0},
      {.name = "CreditorReference", .creditor = creditorReference, .debtor = sample.Debtor},
      {.name = "VatAndPaymentTerms",
       .creditor = sample.Creditor,
       .debtor = sample.Debtor,
       .issues = 1,
       .terms = true},
      {.name = "AfterATableOf25Issues",
       .creditor = sample.Creditor,
       .debtor = sample.Debtor,
       .issues = 25,
       .page = 2},
      {.name = "AfterATableOf120Issues",
       .creditor = sample.Creditor,
       .debtor = std::nullopt,
       .issues = 120,
       .page = 6},
  };
  std::vector<SlipCase> all;
  for (const invoice::Language language :
       {invoice::Language::German, invoice::Language::French, invoice::Language::Italian,
        invoice::Language::English}) {
    for (SlipCase c : cases) {
      c.language = language;
      c.name = fmt::format("{}_{}", c.name, invoice::LabelsOf(language).Language);
      all.push_back(std::move(c));
    }
  }
  return all;
}

void ExpectSlipByTheStyleGuide(const SlipCase& c, std::string_view printer, const PrintPdf& print) {
  PrintedSlip slip(c);
  ASSERT_NO_FATAL_FAILURE(slip.Print(printer, print));
  {
    SCOPED_TRACE("words");
    slip.CheckWords();
  }
  if (testing::Test::HasFatalFailure()) return;
  SCOPED_TRACE("pixels");
  slip.CheckPixels();
}

}  // namespace testing_support
