#include "invoice/labels.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace invoice {
namespace {

using testing::HasSubstr;

TEST(Labels, EachLanguageHasItsTableAndTheQRBillsOwn) {
  const struct {
    Language language;
    const char* code;
    const qrbill::Labels* bill;
    const char* receipt;  // the payment part's table, one of its texts
  } cases[] = {
      {Language::German, "de", &qrbill::kGerman, "Empfangsschein"},
      {Language::French, "fr", &qrbill::kFrench, "Récépissé"},
      {Language::Italian, "it", &qrbill::kItalian, "Ricevuta"},
      {Language::English, "en", &qrbill::kEnglish, "Receipt"},
  };
  for (const auto& c : cases) {
    const Labels& labels = LabelsOf(c.language);
    EXPECT_EQ(labels.Language, c.code);
    EXPECT_EQ(labels.Bill.Receipt, c.receipt) << c.code;
    EXPECT_EQ(labels.Bill.NotificationMessage, c.bill->NotificationMessage) << c.code;
    const auto read = LanguageOf(c.code);
    ASSERT_TRUE(read) << c.code;
    EXPECT_EQ(*read, c.language);
  }
}

TEST(Labels, OnlyTheFourCodes) {
  for (const char* code : {"", "DE", "De", "de-CH", "es", "rm", " de", "deu"}) {
    const auto read = LanguageOf(code);
    ASSERT_FALSE(read) << code;
    EXPECT_THAT(read.error().message, HasSubstr("not one of de, fr, it or en")) << code;
  }
}

// The words a Swiss accountant reads on the first page, by language.
TEST(Labels, TheDocumentsWords) {
  const struct {
    const Labels* labels;
    std::vector<std::string_view> held;
    std::vector<std::string_view> expected;
  } cases[] = {
      {&kGerman,
       {kGerman.Invoice, kGerman.Date, kGerman.Period, kGerman.Rate, kGerman.BillTo, kGerman.Total,
        kGerman.NetTotal, kGerman.Vat, kGerman.GrossTotal, kGerman.PayableWithin, kGerman.Days,
        kGerman.PayableBy, kGerman.PayableNow, kGerman.MailSubject},
       {"Rechnung:", "Datum:", "Leistungszeitraum:", "Stundensatz:", "Rechnung an:", "Summe:",
        "Summe exkl. MWST:", "MWST", "Total inkl. MWST:", "zahlbar innert", "Tagen", "bis",
        "zahlbar sofort", "Rechnung von"}},
      {&kFrench,
       {kFrench.Invoice, kFrench.Vat, kFrench.GrossTotal, kFrench.PayableNow, kFrench.MailSubject},
       {"Facture\u00A0:", "TVA", "Total TVA incluse\u00A0:", "payable immédiatement",
        "Facture de"}},
      {&kItalian,
       {kItalian.Invoice, kItalian.Vat, kItalian.GrossTotal, kItalian.PayableNow,
        kItalian.MailSubject},
       {"Fattura:", "IVA", "Totale IVA inclusa:", "pagabile immediatamente", "Fattura da"}},
      {&kEnglish,
       {kEnglish.Invoice, kEnglish.Vat, kEnglish.GrossTotal, kEnglish.PayableNow,
        kEnglish.MailSubject},
       {"Invoice:", "VAT", "Total incl. VAT:", "payable immediately", "Invoice from"}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.held, c.expected) << c.labels->Language;
}

}  // namespace
}  // namespace invoice
