#include "invoice/document.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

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
    // The last argument stands in for the clock, which pins the report's date to 05.03.2025 and
    // with it the due dates that the tests expect.
    const auto r = NewReport(std::move(issues), creditor, withDebtor ? &debtor : nullptr, 100,
                             period, terms, [] {
                               return platform::FromCivil({2025, 3, 5, 9, 30, 0, 0}, 1h);
                             });
    // EXPECT with a return, because the ASSERT macros work only in functions returning void. The
    // empty page then makes the caller's checks for expected text fail too.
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
  // Taken by render from the report's bill and overwritten by its next call, so they belong to the
  // page rendered last.
  std::string reference;
  std::string payload;
  std::string billCSS;
};

// The text between the first start and the next end marker after it.
std::string Between(const std::string& s, std::string_view start, std::string_view end) {
  // A missing start gives an empty text, a missing end everything up to the end of the page. As an
  // empty text passes any Not(HasSubstr) check, the start marker has to match the page exactly.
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
              HasSubstr("<h1>Zahlteil</h1>"));
}

TEST_F(Document, RowsDetailsAndSums) {
  // The indexes 7, 3 and 9 are deliberately unsorted: a document that ordered its issues by index
  // would fail the order checks below.
  const auto html = render({Billed(7, "Passkeys", 1min, "# Setup\n\nErst *dies*."),
                            Billed(3, "Export", 1min, "<div>raw</div>"), Billed(9, "Suche", 1min)});
  const auto body = Between(html, "<tbody>", "</tbody>");
  // Each row is priced on its own; the sum is priced from the total.
  EXPECT_THAT(body, HasSubstr("<tr><td style=\"font-family: monospace\">WEB-7</td><td>Passkeys</td>"
                              "<td>0.02 h</td><td>1.65 CHF</td></tr>"));
  // One minute at 100 CHF an hour is 1.666…, which rounds to 1.65 in steps of 0.05. Three such
  // rows would add up to 4.95, but the three minutes together are priced at 5.00. The hours behave
  // alike: 0.02 for each row and 0.05 in total, not 0.06.
  EXPECT_THAT(Between(html, "<tfoot>", "</tfoot>"),
              HasSubstr("Summe:</th><td>0.05 h</td><td>5.00 CHF</td>"));
  // Rows and detail articles keep the order of the issues.
  EXPECT_LT(body.find("WEB-7"), body.find("WEB-3"));
  EXPECT_LT(body.find("WEB-3"), body.find("WEB-9"));
  // Cutting at the heading keeps out the table, which names the same shorthands earlier in the
  // page. Should the heading be missing, substr throws on npos and the test fails.
  const auto details = html.substr(html.find("Details zu den Features"));
  EXPECT_LT(details.find(">WEB-7</span>: Passkeys</h3>"),
            details.find(">WEB-3</span>: Export</h3>"));
  EXPECT_LT(details.find(">WEB-3</span>: Export</h3>"), details.find(">WEB-9</span>: Suche</h3>"));
  EXPECT_THAT(details, HasSubstr("<p>Fertiggestellt: 27.02.2025 16:45</p>"));
  // A description's heading sits below the issue title; raw HTML stays.
  EXPECT_THAT(details, HasSubstr(">Setup</h4>"));
  // The body starts with "# Setup", which would show up as an h1 here if its level were not
  // shifted.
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
  // Looks at the details alone, the part that holds the descriptions, so markup that the page
  // itself brings along does not count.
  const auto details = Between(html, "Details zu den Features</h2>", "</section>");
  for (const char* hostile : {"<script", "alert(", "position:fixed", "class=\"payer\"", "onclick",
                              "onerror", "<iframe", "javascript:", "<img"}) {
    // "alert(" is searched besides the tags and attributes, so a script whose tags were dropped
    // but whose code stayed behind as text would be found as well. The second issue tries the same
    // javascript: targets through Markdown links and images instead of raw HTML.
    EXPECT_THAT(details, Not(HasSubstr(hostile))) << hostile;
  }
  // The element and its text stay while its style and class go: cleaning removes what is not
  // allowed and keeps the rest of the description.
  EXPECT_THAT(details, HasSubstr("<div>IBAN CH00</div>"));
  // The checkbox comes from the Markdown task list, so the input that the converter writes itself
  // has to survive the cleaning.
  EXPECT_THAT(details, HasSubstr("<input type=\"checkbox\" checked disabled> done"));
}

TEST_F(Document, EmptyReport) {
  // A report without issues is valid: no rows, sums of zero, no articles, and still a payment
  // part.
  const auto html = render({});
  EXPECT_THAT(Between(html, "<tbody>", "</tbody>"), Not(HasSubstr("<tr")));
  EXPECT_THAT(Between(html, "<tfoot>", "</tfoot>"),
              HasSubstr("Summe:</th><td>0.00 h</td><td>0.00 CHF</td>"));
  EXPECT_THAT(html, HasSubstr("<h1>Zahlteil</h1>"));
  const auto details = Between(html, "Details zu den Features</h2>", "</section>");
  EXPECT_THAT(details, Not(HasSubstr("<article")));
}

TEST_F(Document, TextIsEscapedEverywhere) {
  creditor.Name = "<i>Muster</i> & Co";
  const auto html = render({Billed(1, "Tom & Jerry <script>", 20min)});
  // Twenty minutes are 0.33 hours and, at 100 CHF, 33.33, rounded to 33.35.
  EXPECT_THAT(
      html, HasSubstr("<td>Tom &amp; Jerry &lt;script&gt;</td><td>0.33 h</td><td>33.35 CHF</td>"));
  // The title reaches the page twice by different ways, as a table row and as the heading of a
  // section, so both are checked.
  EXPECT_THAT(html, HasSubstr("</span>: Tom &amp; Jerry &lt;script&gt;</h3>"));
  EXPECT_THAT(html, HasSubstr("<h2>&lt;i&gt;Muster&lt;/i&gt; &amp; Co</h2>"));
  // Searches the whole page, so the document must not hold a plain script element of its own
  // either.
  EXPECT_THAT(html, Not(HasSubstr("<script>")));
  EXPECT_THAT(html, Not(HasSubstr("<i>Muster")));
}

TEST_F(Document, WithoutDebtorTheDebtorBlockIsLeftOut) {
  // Passing false hands NewReport a null debtor. The payment part and the amounts must not depend
  // on one.
  const auto html = render({Billed(1, "Login", 20min)}, false);
  EXPECT_THAT(html, Not(HasSubstr("Rechnung an:")));
  EXPECT_THAT(html, HasSubstr("<h1>Zahlteil</h1>"));
  EXPECT_THAT(html, HasSubstr("<td>33.35 CHF</td>"));
}

// Every text of the page in the request's language, the payment part's
// included; the page says which language it is in.
TEST_F(Document, InEachLanguage) {
  const struct {
    Language language;
    const char* code;
    std::vector<std::string> texts;
    std::vector<std::string> notTexts;
  } cases[] = {
      {Language::German,
       "de",
       {"<title>Rechnung vom 05.03.2025</title>", "<b>Rechnung:</b>", "<b>Datum:</b>",
        "<b>Leistungszeitraum:</b>", "<b>Stundensatz:</b>", "<h2>Rechnung an:</h2>", ">FID</th>",
        ">Name</th>", ">Aufwand</th>", ">Preis</th>", ">Summe:</th>", "Details zu den Features",
        "<p>Fertiggestellt: 27.02.2025 16:45</p>", "<h1>Zahlteil</h1>"},
       {"Facture"}},
      {Language::French,
       "fr",
       {"<title>Facture du 05.03.2025</title>", "<b>Facture\u00A0:</b>", "<b>Date\u00A0:</b>",
        "<b>Période de prestation\u00A0:</b>", "<b>Tarif horaire\u00A0:</b>",
        "<h2>Facturé à\u00A0:</h2>", ">Réf.</th>", ">Désignation</th>", ">Heures</th>",
        ">Montant</th>", ">Total\u00A0:</th>", "Détail des prestations",
        "<p>Terminé le\u00A0: 27.02.2025 16:45</p>", "<h1>Section paiement</h1>", "Récépissé"},
       {"Rechnung", "Zahlteil", "Datum"}},
      {Language::Italian,
       "it",
       {"<title>Fattura del 05.03.2025</title>", "<b>Fattura:</b>", "<b>Data:</b>",
        "<b>Periodo di prestazione:</b>", "<b>Tariffa oraria:</b>", "<h2>Fatturato a:</h2>",
        ">Rif.</th>", ">Descrizione</th>", ">Ore</th>", ">Importo</th>", ">Totale:</th>",
        "Dettaglio delle prestazioni", "<p>Completato il: 27.02.2025 16:45</p>",
        "<h1>Sezione pagamento</h1>", "Ricevuta"},
       {"Rechnung", "Zahlteil", "Datum"}},
      {Language::English,
       "en",
       {"<title>Invoice of 05.03.2025</title>", "<b>Invoice:</b>", "<b>Date:</b>",
        "<b>Service period:</b>", "<b>Hourly rate:</b>", "<h2>Bill to:</h2>", ">Ref.</th>",
        ">Description</th>", ">Hours</th>", ">Amount</th>", ">Total:</th>", "Details of the work",
        "<p>Completed: 27.02.2025 16:45</p>", "<h1>Payment part</h1>", "Receipt"},
       {"Rechnung", "Zahlteil", "Datum"}},
  };
  for (const auto& c : cases) {
    // The language is the one term that changes between the rounds; the others keep their
    // defaults.
    terms.Language = c.language;
    const auto html = render({Billed(1, "Login", 20min)});
    EXPECT_TRUE(html.starts_with(fmt::format("<!doctype html>\n<html lang=\"{}\">", c.code)))
        << c.code;
    for (const auto& text : c.texts) EXPECT_THAT(html, HasSubstr(text)) << c.code;
    for (const auto& text : c.notTexts) EXPECT_THAT(html, Not(HasSubstr(text))) << c.code;
  }
}

// With VAT: the net rows, the net total, the VAT at its rate and the total
// including it, which the payment part bills; the UID under the creditor's
// address; the payment terms below the table.
TEST_F(Document, VatAndPaymentTerms) {
  terms = {.PaymentTermDays = 30, .VatRate = 8.1, .VatNumber = "CHE-123.456.788 MWST"};
  // 15 minutes cost 25.00 and 1 minute 1.65. The 16 minutes together are 0.27 hours and 26.65 net;
  // 8.1 percent of that is 2.16, rounded to 2.15, which makes 28.80 with VAT.
  auto html = render({Billed(1, "Login", 15min), Billed(2, "Export", 1min)});
  EXPECT_THAT(html, HasSubstr("<td>25.00 CHF</td></tr>"));
  EXPECT_THAT(Between(html, "<tfoot>", "</tfoot>"),
              HasSubstr("Summe exkl. MWST:</th><td>0.27 h</td><td>26.65 CHF</td></tr>\n"
                        "<tr><th colspan=\"2\" style=\"text-align: right\">MWST 8.1\u00A0%:</th>"
                        "<td></td><td>2.15 CHF</td></tr>\n"
                        "<tr><th colspan=\"2\" style=\"text-align: right\">Total inkl. MWST:</th>"
                        "<td></td><td>28.80 CHF</td></tr>"));
  EXPECT_THAT(html, Not(HasSubstr(">Summe:</th>")));
  EXPECT_THAT(html, HasSubstr("<p>Bahnhofstrasse 12<br>8001 Zürich<br>CHE-123.456.788 MWST<br>"
                              "rechnung@muster-software.ch</p>"));
  EXPECT_THAT(html, HasSubstr("</table>\n<p><b>Zahlungsbedingungen:</b> zahlbar innert 30 Tagen, "
                              "bis 04.04.2025</p>\n</article>"));
  EXPECT_THAT(Between(html, "<h1>Zahlteil</h1>", "</article>"), HasSubstr("28.80"));
  // The QR code has to ask for the gross 28.80, not the net 26.65. The line breaks around the
  // amount make sure that it fills its whole line in the payload, followed by the currency.
  EXPECT_THAT(payload, HasSubstr("\r\n28.80\r\nCHF\r\n"));

  // Changes the language alone; term, rate and number stay as set above.
  terms.Language = Language::French;
  html = render({Billed(1, "Login", 15min)});
  EXPECT_THAT(html, HasSubstr(">Total hors TVA\u00A0:</th>"));
  EXPECT_THAT(html, HasSubstr(">TVA 8.1\u00A0%\u00A0:</th>"));
  EXPECT_THAT(html, HasSubstr(">Total TVA incluse\u00A0:</th>"));

  // A UID without a rate stands on the page, without VAT lines.
  terms = {.VatNumber = "CHE-123.456.788 MWST"};
  // The new Terms value also resets the language and the payment term, so the labels are German
  // again and no payment terms may appear.
  html = render({Billed(1, "Login", 15min)});
  EXPECT_THAT(html, HasSubstr("8001 Zürich<br>CHE-123.456.788 MWST<br>"));
  EXPECT_THAT(html, HasSubstr(">Summe:</th><td>0.25 h</td><td>25.00 CHF</td>"));
  EXPECT_THAT(html, Not(HasSubstr("Zahlungsbedingungen")));
}

TEST_F(Document, PaymentTermsInEachLanguage) {
  // All due dates count from 05.03.2025: 30 days run past the 31 days of March to 04.04.2025, and
  // 365 days end on 05.03.2026. The texts for 0 days include the closing tag, which proves that no
  // date follows; those for 1 day check the singular.
  const struct {
    Language language;
    int64_t days;
    const char* text;
  } cases[] = {
      {Language::German, 30, "<b>Zahlungsbedingungen:</b> zahlbar innert 30 Tagen, bis 04.04.2025"},
      {Language::German, 1, "<b>Zahlungsbedingungen:</b> zahlbar innert 1 Tag, bis 06.03.2025"},
      {Language::German, 0, "<b>Zahlungsbedingungen:</b> zahlbar sofort</p>"},
      {Language::French, 30,
       "<b>Conditions de paiement\u00A0:</b> payable dans un délai de 30 jours, jusqu'au "
       "04.04.2025"},
      {Language::French, 0, "<b>Conditions de paiement\u00A0:</b> payable immédiatement</p>"},
      {Language::Italian, 365,
       "<b>Condizioni di pagamento:</b> pagabile entro 365 giorni, al più tardi il 05.03.2026"},
      {Language::Italian, 0, "<b>Condizioni di pagamento:</b> pagabile immediatamente</p>"},
      {Language::English, 10, "<b>Payment terms:</b> payable within 10 days, by 15.03.2025"},
      {Language::English, 1, "<b>Payment terms:</b> payable within 1 day, by 06.03.2025"},
      {Language::English, 0, "<b>Payment terms:</b> payable immediately</p>"},
  };
  for (const auto& c : cases) {
    terms = {.Language = c.language, .PaymentTermDays = c.days};
    // The apostrophe is escaped as every text is.
    std::string expected = c.text;
    // Replaces the first apostrophe, which is enough as no text of the table has more than one,
    // the one in "jusqu'au".
    if (const auto at = expected.find('\''); at != std::string::npos) {
      expected.replace(at, 1, "&#39;");
    }
    EXPECT_THAT(render({Billed(1, "Login", 20min)}), HasSubstr(expected)) << c.text;
  }
}

TEST_F(Document, AFailingQRBillFailsTheDocument) {
  // NewReport checks the parties, so the report is built from good data and the name is made too
  // long afterwards. The error then arises when ToHTML makes the bill, and its message must still
  // carry the inner reason.
  auto r = NewReport({}, creditor, &debtor, 100, {}, {});
  ASSERT_TRUE(r) << r.error().message;
  // A record changed past the rules makes no QR code.
  r->Bill.Creditor.Name = std::string(3000, 'x');
  const auto html = ToHTML(*r);
  ASSERT_FALSE(html);
  EXPECT_THAT(html.error().message, HasSubstr("GetQR"));
  EXPECT_THAT(html.error().message, HasSubstr("longer than 70 characters (3000)"));
}

// The pieces joined are the whole document, with and without issues; the
// sections are the issues' articles in their order.
TEST_F(Document, PiecesJoinedAreTheDocument) {
  // Zero issues are included because the page's text around the empty place differs from that
  // around a filled one.
  for (const int64_t count : {0, 1, 3}) {
    std::vector<invoice::Issue> issues;
    for (int64_t n = 1; n <= count; ++n) {
      issues.push_back(Billed(n, fmt::format("Issue & {}", n), 20min, "# Setup\n\n*a*"));
    }
    // No clock is passed, so the date is not fixed here. That does no harm, as both sides of the
    // comparison come from the same report.
    const auto r = NewReport(std::move(issues), creditor, &debtor, 100, {}, terms);
    ASSERT_TRUE(r) << r.error().message;
    const auto whole = ToHTML(*r);
    ASSERT_TRUE(whole) << whole.error().message;
    std::string sections;
    for (const auto& issue : r->Issues) AppendSection(sections, issue, r->Labels());
    // All sections go in as a single run, which the Document may hold as one entry. For zero
    // issues that entry is an empty string.
    auto document = ToDocument(*r, {sections});
    ASSERT_TRUE(document) << document.error().message;
    EXPECT_EQ(document->size(), whole->size());
    EXPECT_EQ(document->Sections, std::vector<std::string>{sections});
    EXPECT_TRUE(document->Head.ends_with("Details zu den Features</h2>\n")) << count;
    // Each article ends with its own line break, so with issues the tail begins directly at the
    // closing tag; without any, the template's line break remains in front of it.
    EXPECT_TRUE(document->Tail.starts_with(count > 0 ? "</section>" : "\n</section>")) << count;
    std::string joined;
    // Comes after the checks on document, because Pieces moves the strings out of it.
    for (const std::string& piece : std::move(*document).Pieces()) joined += piece;
    EXPECT_EQ(joined, *whole) << count;
    // Walks through the sections: each article must begin exactly where the one before it ended,
    // which rules out gaps, extra text and a wrong order.
    size_t at = 0;
    for (int64_t n = 1; n <= count; ++n) {
      const std::string article = fmt::format(
          "<article>\n<div class=\"issue-title\">\n<h3><span style=\"font-family: "
          "monospace\">WEB-{0}</span>: Issue &amp; {0}</h3>\n<p>Fertiggestellt: 27.02.2025 "
          "16:45</p>\n</div>\n",
          n);
      EXPECT_EQ(sections.find(article), at) << n;
      at = sections.find("</article>\n", at) + std::string_view("</article>\n").size();
    }
    // Nothing may follow the last article; with zero issues both sides are 0.
    EXPECT_EQ(at, sections.size());
  }
}

}  // namespace
}  // namespace invoice
