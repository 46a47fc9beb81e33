/*
 * Builds bills with New, renders them and checks the HTML by searching it for fragments, not by
 * comparing whole documents. A count of 2 mostly stands for one occurrence on the receipt and one
 * on the payment part. HTML is called without labels throughout, and the texts expected are the
 * German ones. Other tests read the QR code back from the rendered image, measure the printed
 * lines against their columns and check the selectors of the style sheet.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "qrbill/bill.hpp"
#include "qrbill/slip.hpp"
#include "qrbill/typeface.hpp"
#include "tests/support/payload.hpp"

namespace qrbill {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Moves on by one character after a match, so overlapping matches count too: "aa" occurs twice in
// "aaa".
size_t Count(std::string_view text, std::string_view part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A bill whose names hold the characters HTML must escape: &, <, > and both quotes. It uses
// EXPECT_TRUE because ASSERT_TRUE returns without a value and so cannot stand in a function that
// returns one; after a failure the caller gets an empty Bill.
Bill Sample(std::string amount = "1127.50") {
  qrbill::Party creditor;
  creditor.Name = "Huber & Co <AG>";
  creditor.Address = {
      .Street = "Gasse", .Number = "3", .ZIPCode = "3000", .Place = "Bern", .Country = "CH"};
  // In lower case on purpose: the HTML is expected to show it in capitals.
  creditor.IBAN = "ch93 0076 2011 6238 5295 7";
  qrbill::Party debtor;
  debtor.Name = "O'Neil \"Kunde\"";
  debtor.Address.ZIPCode = "3600";
  debtor.Address.Place = "Thun";
  debtor.Address.Country = "CH";
  auto inv = New(std::move(amount), creditor, &debtor);
  EXPECT_TRUE(inv.has_value()) << inv.error().message;
  return inv.value_or(Bill{});
}

TEST(PaymentPart, EscapesTextFields) {
  const Bill inv = Sample();
  const auto html = inv.HTML();
  ASSERT_TRUE(html.has_value()) << html.error().message;
  // The creditor's name stands once in each part, and so does the debtor's below.
  EXPECT_EQ(Count(*html, "Huber &amp; Co &lt;AG&gt;"), 2u);
  EXPECT_THAT(*html, Not(HasSubstr("Huber & Co")));
  EXPECT_EQ(Count(*html, "O&#39;Neil &#34;Kunde&#34;"), 2u);
  EXPECT_EQ(Count(*html, "CH93 0076 2011 6238 5295 7"), 2u) << "in groups of four";
  EXPECT_EQ(Count(*html, inv.Reference), 2u);
  EXPECT_EQ(Count(*html, "<p>1 127.50</p>"), 2u) << "both parts, thousands apart";
  EXPECT_EQ(Count(*html, "<p>CHF</p>"), 2u);
}

TEST(PaymentPart, StructureAndImages) {
  const Bill inv = Sample();
  const auto html = inv.HTML();
  ASSERT_TRUE(html.has_value()) << html.error().message;
  // The same class scopes the rules of the style sheet, as StyleSheetIsScoped checks, so the two
  // must change together.
  EXPECT_TRUE(html->starts_with(R"(<article class="c6ee15365-8f47-4dab-8bee-2a56a7916c57">)"));
  const auto qr = inv.GetQR();
  ASSERT_TRUE(qr.has_value());
  // The data URL as is in src, and the cross laid over the image.
  EXPECT_THAT(*html, HasSubstr(R"(<div class="code"><img src=")" + *qr + R"(" alt=""><svg )"));
  // The cross over the code and the scissors on the two cutting lines, which the next checks find.
  EXPECT_EQ(Count(*html, "<svg "), 3u);
  EXPECT_THAT(*html, HasSubstr(R"(<div class="cut-h"><svg )"));
  EXPECT_THAT(*html, HasSubstr(R"(<div class="cut-v"><svg )"));
  // The scissors are drawn, not a character of some font.
  EXPECT_THAT(*html, Not(HasSubstr("<text")));
  // The images stand inline: each closes right before its container does.
  EXPECT_EQ(Count(*html, "</svg></div>"), 3u);
  // These headings belong to one part each, whereas those of the second loop stand in both.
  for (std::string_view label : {"<h1>Empfangsschein</h1>", "<h1>Zahlteil</h1>",
                                 R"(<h2 class="acceptance-point">Annahmestelle</h2>)"}) {
    EXPECT_EQ(Count(*html, label), 1u) << label;
  }
  for (std::string_view label : {"<h2>Konto / Zahlbar an</h2>", "<h2>Referenz</h2>",
                                 "<h2>Zahlbar durch</h2>", "<h2>Währung</h2>", "<h2>Betrag</h2>"}) {
    EXPECT_EQ(Count(*html, label), 2u) << label;
  }
  // With a debtor given, neither the heading for a missing one nor its blank field may appear.
  EXPECT_THAT(*html, Not(HasSubstr("Name/Adresse")));
  EXPECT_THAT(*html, Not(HasSubstr("blank-field")));
}

// Without a debtor, both parts leave a field to write one in.
TEST(PaymentPart, NoDebtor) {
  qrbill::Party creditor;
  creditor.Name = "Huber AG";
  creditor.Address = {
      .Street = "", .Number = "", .ZIPCode = "3000", .Place = "Bern", .Country = "CH"};
  creditor.IBAN = "CH93 0076 2011 6238 5295 7";
  const auto inv = New("10.00", creditor, nullptr);
  ASSERT_TRUE(inv.has_value()) << inv.error().message;
  const auto html = inv->HTML();
  ASSERT_TRUE(html.has_value()) << html.error().message;
  // The line feed within the text ties the two together: the field must follow its heading
  // directly.
  EXPECT_EQ(Count(*html, "<h2>Zahlbar durch (Name/Adresse)</h2>\n<div class=\"blank-field\">"), 2u);
  EXPECT_THAT(*html, Not(HasSubstr("<h2>Zahlbar durch</h2>")));
  // No empty line for the missing street.
  EXPECT_EQ(Count(*html, "<p>Huber AG</p>\n<p>3000 Bern</p>"), 2u);
}

// A bill of 0.00 says on its payment part, and in its code, that nothing is to be paid.
TEST(PaymentPart, Notification) {
  // The counterpart: a bill with an amount to pay shows no additional information.
  const auto plain = Sample().HTML();
  ASSERT_TRUE(plain.has_value()) << plain.error().message;
  EXPECT_THAT(*plain, Not(HasSubstr("Zusätzliche Informationen")));

  const Bill inv = Sample("0.00");
  const auto html = inv.HTML();
  ASSERT_TRUE(html.has_value()) << html.error().message;
  const auto payer = html->find(R"(<div class="payment-part">)");
  ASSERT_NE(payer, std::string::npos);
  EXPECT_EQ(Count(*html, "<h2>Zusätzliche Informationen</h2>\n<p>NICHT ZUR ZAHLUNG VERWENDEN</p>"),
            1u);
  // The message occurs once, as counted above, so a position behind the start of the payment part
  // shows that the receipt does not carry it.
  EXPECT_GT(html->find("NICHT ZUR ZAHLUNG VERWENDEN"), payer) << "on the payment part only";
  EXPECT_EQ(Count(*html, "<p>0.00</p>"), 2u);

  const auto payload = inv.qrContent();
  ASSERT_TRUE(payload.has_value()) << payload.error().message;
  EXPECT_THAT(testing_support::PayloadFaults(*payload), testing::IsEmpty());
  // 10 is the length of the text searched for, so src points at the first character of the URL,
  // which runs up to the next quote.
  const auto src = html->find(R"(<img src=")") + 10;
  const auto png = testing_support::ReadPNG(
      testing_support::PNGOfDataURL(html->substr(src, html->find('"', src) - src)));
  ASSERT_TRUE(png.has_value());
  // Closes the circle: the image embedded in the HTML, decoded and scanned, must give back the
  // payload the bill reports.
  EXPECT_EQ(testing_support::ScanQR(*png), *payload);
}

std::string Repeat(std::string_view s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// The texts of the <p> elements between two marks.
std::vector<std::string> Paragraphs(std::string_view html, std::string_view from,
                                    std::string_view to) {
  // The first mark must occur, since substr throws on a position of npos. Without the second one
  // the section runs to the end of the text.
  const size_t begin = html.find(from);
  html = html.substr(begin, html.find(to, begin) - begin);
  std::vector<std::string> out;
  for (size_t at = html.find("<p>"); at != std::string_view::npos; at = html.find("<p>", at)) {
    // Steps over "<p>". The text is returned as it stands in the HTML, entities included, so the
    // parties compared below use no character that would be escaped.
    at += 3;
    out.emplace_back(html.substr(at, html.find("</p>", at) - at));
  }
  return out;
}

// Each value line fits its column: the receipt's at 8 pt, shortened with
// "…"; the payment part's at one size from 10 down to 8 pt, wrapped only at 8.
TEST(PaymentPart, LongTextFitsItsColumns) {
  const qrbill::Party ordinary{.Name = "Beispiel AG",
                               .Address = {"Seeweg", "3a", "6003", "Luzern", "CH"},
                               .Contact = "",
                               .IBAN = ""};
  const qrbill::Party longer{
      .Name = "Genossenschaft Wohnen und Arbeiten im Seefeld",
      .Address = {"Untere Bahnhofstrasse", "3a", "6003", "Rapperswil-Jona", "CH"},
      .Contact = "",
      .IBAN = ""};
  qrbill::Party nineAndAHalf = ordinary;
  // Chosen to be too wide for the payment part's column at 10 pt but to fit at 9.5.
  nineAndAHalf.Name = Repeat("W", 27);
  const qrbill::Party widest{
      .Name = Repeat("@", 70),
      .Address = {Repeat("Æ", 70), Repeat("@", 16), Repeat("@", 16), Repeat("@", 35), "CH"},
      .Contact = "",
      .IBAN = ""};
  const struct {
    std::string name;
    const qrbill::Party& debtor;
    std::string style;  // of the information column
    size_t shortened;   // receipt lines
  } cases[] = {
      {"ordinary", ordinary, "", 0},
      {"long names: only the receipt shortens", longer, "", 1},
      {"one line too long at 10 pt", nineAndAHalf, R"( style="--value-size: 9.5pt")", 1},
      {"every field at its longest, in the widest characters", widest,
       R"( style="--value-size: 8pt")", 3},
  };
  qrbill::Party creditor;
  creditor.Name = "Huber AG";
  creditor.Address = {
      .Street = "Gasse", .Number = "3", .ZIPCode = "3000", .Place = "Bern", .Country = "CH"};
  creditor.IBAN = "CH93 0076 2011 6238 5295 7";
  // Points in a millimetre, about 2.83: the receipt's column of 52 mm is about 147.4 pt wide, the
  // payment part's of 87 mm about 246.6 pt.
  constexpr double kPoints = 72 / 25.4;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bill = New("10.00", creditor, &c.debtor);
    ASSERT_TRUE(bill.has_value()) << bill.error().message;
    const auto html = bill->HTML();
    ASSERT_TRUE(html.has_value()) << html.error().message;
    const std::string column = R"(<div class="information")";
    EXPECT_THAT(*html, HasSubstr(column + c.style + ">\n<h2>Konto"));
    // 22 characters precede the number in the style text; stod stops at the unit, so "9.5pt" gives
    // 9.5. No style means the full 10 pt.
    const double size = c.style.empty() ? 10 : std::stod(c.style.substr(22));

    // Ends before the currency, which leaves just the values of the information column.
    const auto receipt = Paragraphs(*html, R"(<div class="receipt">)", R"(<div class="currency">)");
    size_t shortened = 0;
    for (const auto& line : receipt) {
      EXPECT_LE(TextWidth(line, 8), 52 * kPoints) << line;
      // Adds 1 for a line that ends in the ellipsis and 0 for any other.
      shortened += line.ends_with("…");
    }
    EXPECT_EQ(shortened, c.shortened);

    // Runs to the end of the article, so currency and amount are included; this is why the
    // expected text below starts with "CHF10.00".
    const auto part = Paragraphs(*html, R"(<div class="payment-part">)", "</article>");
    std::string text;
    for (const auto& line : part) {
      EXPECT_LE(TextWidth(line, size), 87 * kPoints) << line;
      text += line;
    }
    // Nothing left out, however it is wrapped.
    std::string all =
        "CHF10.00CH93 0076 2011 6238 5295 7Huber AGGasse 33000 Bern" + bill->Reference;
    for (const auto& line : AddressLines(c.debtor)) all += line;
    // Wrapping may drop the space at a break, and the joined lines have none between them, so both
    // texts are compared without spaces.
    auto squeezed = [](std::string s) {
      std::erase(s, ' ');
      return s;
    };
    EXPECT_EQ(squeezed(text), squeezed(all));
  }
}

TEST(PaymentPart, StyleSheetIsScoped) {
  const std::string_view css = Sample().CSS();
  size_t rules = 0;
  // Visits every opening brace and looks at the text in front of it, which holds the selectors of
  // the rule.
  for (size_t open = css.find('{'); open != std::string_view::npos;
       open = css.find('{', open + 1)) {
    // The selectors since the last rule or comment; a conditional group
    // holds rules of its own.
    const size_t rule = css.rfind('}', open), comment = css.rfind("*/", open);
    // The later of the two ends wins. A search that found nothing counts as 0, the start of the
    // sheet, because adding 2 to npos would wrap around to 1.
    const size_t start = std::max(rule == std::string_view::npos ? 0 : rule + 1,
                                  comment == std::string_view::npos ? 0 : comment + 2);
    const std::string_view selectors = css.substr(start, open - start);
    if (selectors.find("@supports") != std::string_view::npos) continue;
    EXPECT_THAT(std::string(selectors), HasSubstr(".c6ee15365-8f47-4dab-8bee-2a56a7916c57"));
    ++rules;
  }
  // Keeps the test from passing on an empty sheet, where the loop would check nothing.
  EXPECT_GT(rules, 10u);
}

}  // namespace
}  // namespace qrbill
