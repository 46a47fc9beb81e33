/*
 * Checks the rendered payment part and its style sheet as text, by counting or finding exact
 * pieces of markup. The tests share one sample bill whose names are full of characters that HTML
 * must escape. Its reference comes from the default source and differs between runs, so
 * expectations read it from the record.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pkg/invoice/report/qrbill/invoice.hpp"

namespace invoice::report::qrbill {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Moves on by one character after a match, so overlapping matches count too: "aa" is found twice
// in "aaa".
size_t count(std::string_view text, std::string_view part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The debtor has just a name and a place, which is enough for noPayee() to be false.
Invoice sample() {
  model::Entity creditor;
  creditor.Name = "Huber & Co <AG>";
  creditor.Address = {
      .Street = "Gasse", .Number = "3", .ZIPCode = "3000", .Place = "Bern", .Country = "CH"};
  creditor.IBAN = "CH93 0076 2011 6238 5295 7";
  model::Entity debtor;
  debtor.Name = "O'Neil \"Kunde\"";
  debtor.Address.Place = "Thun";
  return New("1127.50", creditor, &debtor);
}

TEST(PaymentPart, EscapesTextFields) {
  const Invoice inv = sample();
  const auto html = inv.HTML();
  ASSERT_TRUE(html.has_value()) << html.error().message;
  // Two, because the receipt and the payment part each name the creditor.
  EXPECT_EQ(count(*html, "Huber &amp; Co &lt;AG&gt;"), 2u);
  EXPECT_THAT(*html, Not(HasSubstr("Huber & Co")));
  EXPECT_EQ(count(*html, "O&#39;Neil &#34;Kunde&#34;"), 2u);
  EXPECT_EQ(count(*html, "CH93 0076 2011 6238 5295 7"), 2u);
  EXPECT_EQ(count(*html, inv.Reference), 2u);
  EXPECT_EQ(count(*html, "<p>1127.50</p>"), 1u) << "only the payment part shows the amount";
  EXPECT_THAT(*html, HasSubstr("<p>CHF</p>"));
}

TEST(PaymentPart, StructureAndImages) {
  const Invoice inv = sample();
  const auto html = inv.HTML();
  ASSERT_TRUE(html.has_value()) << html.error().message;
  EXPECT_TRUE(html->starts_with(R"(<article class="c6ee15365-8f47-4dab-8bee-2a56a7916c57">)"));
  // The record already holds its reference, so this second call encodes the same payload that
  // HTML() did.
  const auto qr = inv.GetQR();
  ASSERT_TRUE(qr.has_value());
  // The data URL as is in src, and the cross laid over the image.
  EXPECT_THAT(*html, HasSubstr(R"(<div class="qr-section-img"><img src=")" + *qr + R"("><svg )"));
  // One in each of the two separators, plus the cross.
  EXPECT_EQ(count(*html, "<svg "), 3u);
  EXPECT_EQ(count(*html, "&#x2702;</text>"), 2u);
  EXPECT_THAT(*html, HasSubstr(R"(<div class="separator-h"><svg )"));
  EXPECT_THAT(*html, HasSubstr(R"(<div class="separator-v"><svg )"));
  EXPECT_THAT(*html, HasSubstr(R"(">)"
                               "<svg "));  // the cross right after the QR image
  for (std::string_view label :
       {"<h2>Empfangsschein</h2>", "<h2>Zahlteil</h2>", "<h4>Währung</h4>", "<h4>Betrag</h4>"}) {
    EXPECT_EQ(count(*html, label), 1u) << label;
  }
  for (std::string_view label : {R"(<h4 style="margin-top: 0">Konto / Zahlbar an</h4>)",
                                 "<h4>Referenz</h4>", "<h4>Zahlbar durch</h4>"}) {
    EXPECT_EQ(count(*html, label), 2u) << label;
  }
}

TEST(PaymentPart, StyleSheetIsScoped) {
  // The view outlives the temporary record, as CSS() returns the built-in text and not a member.
  const std::string_view css = sample().CSS();
  size_t rules = 0;
  for (size_t open = css.find('{'); open != std::string_view::npos;
       open = css.find('{', open + 1)) {
    const size_t start = css.rfind('}', open);
    const std::string_view selectors =
        css.substr(start == std::string_view::npos ? 0 : start + 1, open);
    EXPECT_THAT(std::string(selectors), HasSubstr(".c6ee15365-8f47-4dab-8bee-2a56a7916c57"));
    ++rules;
  }
  // Without a lower bound, a sheet with no rules would pass, since the loop would never run.
  EXPECT_GT(rules, 10u);
}

}  // namespace
}  // namespace invoice::report::qrbill
