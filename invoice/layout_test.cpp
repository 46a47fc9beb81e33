// Prints invoice documents with headless Chromium and reads the pages back
// with poppler and ZXing, as a person holding the PDF would see them.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "invoice/document.hpp"
#include "qrbill/rules.hpp"
#include "tests/support/pdf.hpp"
#include "tests/support/process.hpp"

namespace invoice {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing_support::Page;
using testing_support::ReadPages;
using testing_support::ScanQR;
using testing_support::Word;

std::vector<std::string> SplitBlanks(std::string_view s) {
  std::vector<std::string> out;
  std::istringstream in{std::string(s)};
  for (std::string w; in >> w;) out.push_back(w);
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

struct LayoutCase {
  int issues;
  bool debtor;
  bool billOnFirstPage;
  double rate = 120;  // 0: a notification
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.issues << " issues" << (c.debtor ? "" : " without debtor") << " at " << c.rate;
}

class Layout : public testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, PaymentPartStandsWholeAtTheFootOfAPageAndScans) {
  const auto [count, withDebtor, billOnFirstPage, rate] = GetParam();
  qrbill::Party creditor;
  creditor.Name = "Muster Software GmbH";
  creditor.Address = {"Bahnhofstrasse", "12", "8001", "Zürich", "CH"};
  creditor.Contact = "rechnung@muster-software.ch";
  creditor.IBAN = "CH44 3199 9123 0008 8901 2";
  qrbill::Party debtor;
  debtor.Name = "Beispiel AG";
  debtor.Address = {"Seeweg", "3a", "6003", "Luzern", "CH"};
  debtor.Contact = "buchhaltung@beispiel.ch";

  std::vector<invoice::Issue> issues;
  for (int i = 1; i <= count; ++i) issues.push_back(MakeIssue(i));
  const auto made =
      NewReport(std::move(issues), creditor, withDebtor ? &debtor : nullptr, rate, {}, {}, [] {
        return platform::FromCivil({2025, 3, 5, 9, 0, 0, 0}, 1h);
      });
  ASSERT_TRUE(made) << made.error().message;
  const Report& report = *made;
  const auto html = ToHTML(report);
  ASSERT_TRUE(html) << html.error().message;

  const testing_support::TempDir temp;
  const fs::path dir = temp.path();
  const auto document = dir / "invoice.html";
  const auto pdf = dir / "invoice.pdf";
  std::ofstream(document, std::ios::binary) << *html;
  std::string log;
  ASSERT_EQ(testing_support::PrintToPdf(document, pdf, dir / "profile", &log), 0) << log;
  const auto pages = ReadPages(pdf, dir);
  ASSERT_FALSE(pages.empty());

  // The payment part appears exactly once, whole on one page.
  int billPage = -1;
  for (size_t p = 0; p < pages.size(); ++p) {
    for (size_t n = pages[p].find("Zahlteil").size(); n > 0; --n) {
      ASSERT_EQ(billPage, -1) << "a second payment part on page " << p + 1;
      billPage = static_cast<int>(p);
    }
  }
  ASSERT_NE(billPage, -1) << "no payment part";
  if (billOnFirstPage) {
    EXPECT_EQ(billPage, 0);
  }
  const Page& page = pages[billPage];
  for (const char* label : {"Empfangsschein", "Währung", "Betrag"}) {
    EXPECT_EQ(page.find(label).size(), 1u) << label;
  }
  EXPECT_EQ(page.find("Referenz").size(), 2u);

  // It spans the width at the foot: the receipt begins at the left edge and
  // the amount sits in the lowest three centimetres.
  const double cm = 72 / 2.54;
  const Word& zahlteil = *page.find("Zahlteil").front();
  const Word& receipt = *page.find("Empfangsschein").front();
  EXPECT_LT(receipt.xMin, 1 * cm);
  // (the lowest of its words: at a rate of 0 the table's prices read the same)
  const auto amount = page.find(report.Bill.Amount);
  ASSERT_FALSE(amount.empty());
  EXPECT_GT((*std::max_element(amount.begin(), amount.end(),
                               [](auto* a, auto* b) { return a->yMax < b->yMax; }))
                ->yMax,
            page.height - 3 * cm);

  // Nothing but the payment part's own text lies in its area: from above the
  // scissors on its top line down to the paper's edge, across the full width.
  const double top = zahlteil.yMin - 1.5 * cm;
  std::set<std::string> own = {
      "Empfangsschein", "Konto",   "/",      "Zahlbar", "an", "Referenz",    "durch",
      "Zahlteil",       "Währung", "Betrag", "CHF",     "✂",  "Zusätzliche", "Informationen"};
  const auto& bill = report.Bill;
  const std::string shownIBAN = qrbill::GroupIBAN(bill.Creditor.IBAN);
  for (const auto* field :
       {&shownIBAN, &bill.AdditionalInfo, &bill.Creditor.Name, &bill.Creditor.Address.Street,
        &bill.Creditor.Address.Number, &bill.Creditor.Address.ZIPCode, &bill.Creditor.Address.Place,
        &bill.Debtor.Name, &bill.Debtor.Address.Street, &bill.Debtor.Address.Number,
        &bill.Debtor.Address.ZIPCode, &bill.Debtor.Address.Place, &bill.Reference, &bill.Amount}) {
    for (auto& w : SplitBlanks(*field)) own.insert(w);
  }
  for (const auto& w : page.words) {
    if (w.yMax > top) {
      EXPECT_TRUE(own.contains(w.text)) << "\"" << w.text << "\" at y " << w.yMin;
    }
  }

  // Every row is in the table, on the pages up to the payment part.
  std::multiset<std::string> rows;
  for (int p = 0; p <= billPage; ++p) {
    for (const auto& w : pages[p].words) rows.insert(w.text);
  }
  for (const auto& i : report.Issues) EXPECT_EQ(rows.count(i.Shorthand()), 1u) << i.Shorthand();

  // The debtor block stands on page 1 when there is a debtor; the details
  // begin on the page after the payment part.
  EXPECT_EQ(pages[0].text().find("Rechnung an:") != std::string::npos, withDebtor);
  ASSERT_LT(billPage + 1, static_cast<int>(pages.size()));
  EXPECT_TRUE(pages[billPage + 1].text().starts_with("Details zu den Features"))
      << pages[billPage + 1].text().substr(0, 80);

  // A notification says so on its payment part, under the reference.
  if (rate == 0) {
    const auto notice = page.find("NICHT");
    ASSERT_EQ(notice.size(), 1u);
    EXPECT_GT(notice[0]->yMin, page.find("Referenz").back()->yMax);
    EXPECT_GT(notice[0]->xMin, zahlteil.xMin);
  }

  const auto scanned = ScanQR(pdf, billPage + 1, dir);
  ASSERT_TRUE(scanned) << "no QR code found on page " << billPage + 1;
  EXPECT_EQ(*scanned, *report.Bill.qrContent());
}

INSTANTIATE_TEST_SUITE_P(Issues, Layout,
                         testing::Values(LayoutCase{3, true, true}, LayoutCase{25, false, false},
                                         LayoutCase{120, true, false},
                                         LayoutCase{3, true, true, 0}),
                         [](const auto& instance) {
                           return fmt::format("{}Issues{}{}", instance.param.issues,
                                              instance.param.debtor ? "" : "WithoutDebtor",
                                              instance.param.rate == 0 ? "Notification" : "");
                         });

}  // namespace
}  // namespace invoice
