/*
 * Checks the S1 text and the reading of VAT numbers with tables of cases. The first table compares
 * whole texts, so that order, escaping and left-out tags are covered together. The second holds
 * accepted numbers with their digits, and refused ones with a part of the message that tells the
 * two kinds of refusal apart.
 */
#include "qrbill/billinformation.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace qrbill {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

TEST(BillInformation, TagsWithValuesInOrderAndEscaped) {
  // 22:30 UTC on the same day; the later case at 00:30 with an offset of two hours is the one
  // where the dates differ.
  const platform::Time late = platform::FromCivil({2027, 1, 20, 23, 30, 0, 0}, 1h);
  const struct {
    const char* name;
    BillInformation fields;
    std::string text;
  } cases[] = {
      {"nothing", {}, ""},
      {"all tags",
       {.InvoiceNumber = "RF18539007547034",
        .InvoiceDate = late,
        .UID = "123456788",
        .VatRate = "8.1",
        .PaymentTermDays = 30},
       "//S1/10/RF18539007547034/11/270120/30/123456788/32/8.1/40/0:30"},
      {"only the terms", {.PaymentTermDays = 0}, "//S1/40/0:0"},
      // Still the 20th in UTC: the date is read in the offset the time carries.
      {"a date in another offset",
       {.InvoiceDate = platform::FromCivil({2027, 1, 21, 0, 30, 0, 0}, 2h)},
       "//S1/11/270121"},
      {"slashes and backslashes in a value",
       {.InvoiceNumber = "2027/01\\a", .UID = "1/2"},
       "//S1/10/2027\\/01\\\\a/30/1\\/2"},
  };
  // Expected rather than asserted, so that one wrong text does not hide the cases after it.
  for (const auto& c : cases) EXPECT_EQ(S1Text(c.fields), c.text) << c.name;
}

TEST(BillInformation, UIDWithSuffixAndCheckDigit) {
  // Accepted rows leave out the error. In CHE-000.000.030 only the eighth digit counts: 3 * 4 =
  // 12, 12 % 11 = 1 and 11 - 1 = 10, which no single digit can match. The malformed rows fail
  // before any sum is taken, by length, by a character out of place or by a suffix that is not
  // matched exactly, case and blanks included.
  const struct {
    const char* vatNumber;
    const char* digits;  // nullptr: refused
    const char* error = "";
  } cases[] = {
      {"CHE-123.456.788 MWST", "123456788"},
      {"CHE-123.456.788 TVA", "123456788"},
      {"CHE-123.456.788 IVA", "123456788"},
      {"CHE-123.456.788 VAT", "123456788"},
      {"CHE-116.281.710 MWST", "116281710"},  // 11 - 0: the check digit 0
      // A wrong last digit, and first digits for which no last digit fits (10).
      {"CHE-123.456.789 MWST", nullptr, "check digit"},
      {"CHE-123.456.787 MWST", nullptr, "check digit"},
      {"CHE-000.000.030 MWST", nullptr, "check digit"},
      // Suffixes and forms that are none.
      {"CHE-123.456.788", nullptr, "VAT suffix"},
      {"CHE-123.456.788 UST", nullptr, "VAT suffix"},
      {"CHE-123.456.788 mwst", nullptr, "VAT suffix"},
      {"CHE-123.456.788 MWST ", nullptr, "VAT suffix"},
      {"CHE-123.456.788  MWST", nullptr, "VAT suffix"},
      {"CHE-123.456.788 HR/MWST", nullptr, "VAT suffix"},
      {"CHE123456788 MWST", nullptr, "VAT suffix"},
      {"che-123.456.788 MWST", nullptr, "VAT suffix"},
      {"CHE-123.456.78a MWST", nullptr, "VAT suffix"},
      {"CHE-1234.56.788 MWST", nullptr, "VAT suffix"},
      {"", nullptr, "VAT suffix"},
  };
  for (const auto& c : cases) {
    const auto digits = VatNumberDigits(c.vatNumber);
    if (c.digits != nullptr) {
      ASSERT_TRUE(digits) << c.vatNumber << ": " << digits.error().message;
      EXPECT_EQ(*digits, c.digits);
    } else {
      ASSERT_FALSE(digits) << c.vatNumber;
      // "check digit" and "VAT suffix" each occur in only one of the two messages, so this also
      // shows which check refused the number.
      EXPECT_THAT(digits.error().message, HasSubstr(c.error)) << c.vatNumber;
    }
  }
}

}  // namespace
}  // namespace qrbill
