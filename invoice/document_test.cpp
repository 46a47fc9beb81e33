#include "invoice/document.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "invoice/templates.hpp"

namespace invoice {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;

invoice::Issue Billed(int64_t index, std::string title, platform::Duration d,
                      std::string body = "") {
  invoice::Issue i;
  i.Index = index;
  i.Title = std::move(title);
  i.Body = std::move(body);
  i.Duration = d;
  i.Closed = platform::FromCivil({2025, 2, 27, 16, 45, 0, 0}, 1h);
  i.Repository = "acme-web";
  return i;
}

class Document : public testing::Test {
 protected:
  Document() {
    creditor.Name = "Muster Software GmbH";
    creditor.Address = {"Bahnhofstrasse", "12", "8001", "Zürich", "CH"};
    creditor.Contact = "rechnung@muster-software.ch";
    creditor.IBAN = "CH93 0076 2011 6238 5295 7";
    debtor.Name = "Beispiel AG";
    debtor.Address = {"Seeweg", "3a", "6003", "Luzern", "CH"};
    debtor.Contact = "buchhaltung@beispiel.ch";
  }

  // The document of a report made on 5 March 2025 at 100 CHF per hour on
  // the terms, for the month before.
  std::string render(std::vector<invoice::Issue> issues, bool withDebtor = true) {
    const Period period{.First = platform::FromCivil({2025, 2, 5, 9, 30, 0, 0}, 1h),
                        .Last = platform::FromCivil({2025, 3, 5, 9, 30, 0, 0}, 1h)};
    const auto r = NewReport(std::move(issues), creditor, withDebtor ? &debtor : nullptr, 100,
                             period, terms,
                             [] { return platform::FromCivil({2025, 3, 5, 9, 30, 0, 0}, 1h); });
    EXPECT_TRUE(r) << r.error().message;
    if (!r) return "";
    reference = r->Bill.Reference;
    billCSS = r->Bill.CSS();
    payload = r->Bill.qrContent().value_or("");
    auto html = ToHTML(*r);
    EXPECT_TRUE(html) << html.error().message;
    return html.value_or("");
  }

  qrbill::Party creditor;
  qrbill::Party debtor;
  Terms terms;
  std::string reference;
  std::string payload;
  std::string billCSS;
};

// The text between the first start and the next end marker after it.
std::string Between(const std::string& s, std::string_view start, std::string_view end) {
  const auto a = s.find(start);
  if (a == s.npos) return "";
  const auto b = s.find(end, a + start.size());
  return s.substr(a + start.size(), b == s.npos ? s.npos : b - a - start.size());
}

TEST_F(Document, HeadHeaderAndDebtor) {
  const auto html = render({Billed(1, "Login", 20min)});
  EXPECT_TRUE(html.starts_with("<!doctype html>\n<html lang=\"de\">"));
  EXPECT_THAT(html, HasSubstr("<title>Rechnung vom 05.03.2025</title>"));
  EXPECT_THAT(html, HasSubstr("<b>Datum:</b> 05.03.2025<br>"));
  EXPECT_THAT(html, HasSubstr("<b>Rechnung:</b> " + reference + "<br>"));
  // The service period and the rate below the date.
  EXPECT_THAT(html, HasSubstr("<b>Datum:</b> 05.03.2025<br><b>Leistungszeitraum:</b> <span "
                              "style=\"white-space: nowrap\">05.02.2025 – 05.03.2025</span><br>"
                              "<b>Stundensatz:</b> 100.00 CHF<br></p>"));
  EXPECT_THAT(html,
              HasSubstr("<h2>Muster Software GmbH</h2>\n"
                        "<p>Bahnhofstrasse 12<br>8001 Zürich<br>rechnung@muster-software.ch</p>"));
  EXPECT_THAT(html, HasSubstr("<h2>Rechnung an:</h2>\n"
                              "<p>Beispiel AG<br>Seeweg 3a<br>6003 Luzern<br>"
                              "buchhaltung@beispiel.ch</p>"));
  // Both style sheets, unescaped.
  EXPECT_THAT(html, HasSubstr(fmt::format("<style>{}</style>\n<style>{}</style>", style, billCSS)));
  // The payment part closes the first-page section.
  EXPECT_THAT(Between(html, "<section class=\"page first-page\">", "</section>"),
              HasSubstr("<h2>Zahlteil</h2>"));
}

TEST_F(Document, RowsDetailsAndSums) {
  const auto html = render({Billed(7, "Passkeys", 1min, "# Setup\n\nErst *dies*."),
                            Billed(3, "Export", 1min, "<div>raw</div>"), Billed(9, "Suche", 1min)});
  const auto body = Between(html, "<tbody>", "</tbody>");
  // Each row is priced on its own; the sum is priced from the total.
  EXPECT_THAT(body, HasSubstr("<tr><td style=\"font-family: monospace\">WEB-7</td><td>Passkeys</td>"
                              "<td>0.02 h</td><td>1.65 CHF</td></tr>"));
  EXPECT_THAT(Between(html, "<tfoot>", "</tfoot>"),
              HasSubstr("Summe:</th><td>0.05 h</td><td>5.00 CHF</td>"));
  // Rows and detail articles keep the order of the issues.
  EXPECT_LT(body.find("WEB-7"), body.find("WEB-3"));
  EXPECT_LT(body.find("WEB-3"), body.find("WEB-9"));
  const auto details = html.substr(html.find("Details zu den Features"));
  EXPECT_LT(details.find(">WEB-7</span>: Passkeys</h3>"),
            details.find(">WEB-3</span>: Export</h3>"));
  EXPECT_LT(details.find(">WEB-3</span>: Export</h3>"), details.find(">WEB-9</span>: Suche</h3>"));
  EXPECT_THAT(details, HasSubstr("<p>Fertiggestellt: 27.02.2025 16:45</p>"));
  // A description's heading sits below the issue title; raw HTML stays.
  EXPECT_THAT(details, HasSubstr(">Setup</h4>"));
  EXPECT_THAT(details, Not(HasSubstr("<h1")));
  EXPECT_THAT(details, HasSubstr("<em>dies</em>"));
  EXPECT_THAT(details, HasSubstr("<div>raw</div>"));
}

TEST_F(Document, HostileRawHTMLNeverReachesTheDocument) {
  const auto html = render(
      {Billed(1, "Login", 20min,
              "Text\n\n<script>alert(1)</script>\n\n"
              "<div style=\"position:fixed;inset:0\" class=\"payer\">IBAN CH00</div>\n\n"
              "<a href=\"javascript:alert(1)\" onclick=\"x()\">a</a> "
              "<img src=\"x.png\" onerror=\"alert(1)\"><iframe src=\"https://evil.ch\"></iframe>"),
       Billed(2, "Export", 20min,
              "- [x] done\n\n[j](javascript:alert(2)) ![i](javascript:alert(3))")});
  const auto details = Between(html, "Details zu den Features</h2>", "</section>");
  for (const char* hostile : {"<script", "alert(", "position:fixed", "class=\"payer\"", "onclick",
                              "onerror", "<iframe", "javascript:", "<img"}) {
    EXPECT_THAT(details, Not(HasSubstr(hostile))) << hostile;
  }
  EXPECT_THAT(details, HasSubstr("<div>IBAN CH00</div>"));
  EXPECT_THAT(details, HasSubstr("<input type=\"checkbox\" checked disabled> done"));
}

TEST_F(Document, EmptyReport) {
  const auto html = render({});
  EXPECT_THAT(Between(html, "<tbody>", "</tbody>"), Not(HasSubstr("<tr")));
  EXPECT_THAT(Between(html, "<tfoot>", "</tfoot>"),
              HasSubstr("Summe:</th><td>0.00 h</td><td>0.00 CHF</td>"));
  EXPECT_THAT(html, HasSubstr("<h2>Zahlteil</h2>"));
  const auto details = Between(html, "Details zu den Features</h2>", "</section>");
  EXPECT_THAT(details, Not(HasSubstr("<article")));
}

TEST_F(Document, TextIsEscapedEverywhere) {
  creditor.Name = "<i>Muster</i> & Co";
  const auto html = render({Billed(1, "Tom & Jerry <script>", 20min)});
  EXPECT_THAT(
      html, HasSubstr("<td>Tom &amp; Jerry &lt;script&gt;</td><td>0.33 h</td><td>33.35 CHF</td>"));
  EXPECT_THAT(html, HasSubstr("</span>: Tom &amp; Jerry &lt;script&gt;</h3>"));
  EXPECT_THAT(html, HasSubstr("<h2>&lt;i&gt;Muster&lt;/i&gt; &amp; Co</h2>"));
  EXPECT_THAT(html, Not(HasSubstr("<script>")));
  EXPECT_THAT(html, Not(HasSubstr("<i>Muster")));
}

TEST_F(Document, WithoutDebtorTheDebtorBlockIsLeftOut) {
  const auto html = render({Billed(1, "Login", 20min)}, false);
  EXPECT_THAT(html, Not(HasSubstr("Rechnung an:")));
  EXPECT_THAT(html, HasSubstr("<h2>Zahlteil</h2>"));
  EXPECT_THAT(html, HasSubstr("<td>33.35 CHF</td>"));
}

TEST_F(Document, AFailingQRBillFailsTheDocument) {
  auto r = NewReport({}, creditor, &debtor, 100, {}, {});
  ASSERT_TRUE(r) << r.error().message;
  // A record changed past the rules makes no QR code.
  r->Bill.Creditor.Name = std::string(3000, 'x');
  const auto html = ToHTML(*r);
  ASSERT_FALSE(html);
  EXPECT_THAT(html.error().message, HasSubstr("GetQR"));
  EXPECT_THAT(html.error().message, HasSubstr("longer than 70 characters (3000)"));
}

}  // namespace
}  // namespace invoice
