/*
 * Checks the label tables against the language codes in both directions: each language yields its
 * table with the QR bill's texts inside, its code reads back to the same language, and near misses
 * are refused with a message that lists the four codes.
 */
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
  // Matching is exact: upper case, a region suffix, a leading blank and a three-letter code are
  // refused just like another language.
  for (const char* code : {"", "DE", "De", "de-CH", "es", "rm", " de", "deu"}) {
    const auto read = LanguageOf(code);
    ASSERT_FALSE(read) << code;
    EXPECT_THAT(read.error().message, HasSubstr("not one of de, fr, it or en")) << code;
  }
}

}  // namespace
}  // namespace invoice
