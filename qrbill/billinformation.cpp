/*
 * Writes bill information as the text of S1 tags, and reads the nine digits out of a written Swiss
 * VAT number. The two functions do not call each other: the digits that VatNumberDigits returns
 * have the form the UID field expects. Neither changes its input.
 */
#include "qrbill/billinformation.hpp"

#include <fmt/format.h>

#include <array>

#include "platform/ascii.hpp"

namespace qrbill {

namespace {

// A value as S1 carries it: its own slashes and backslashes escaped.
std::string Escaped(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    // The backslash is escaped too, or a value ending in one would swallow the slash that starts
    // the next tag.
    if (c == '/' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

constexpr std::array<std::string_view, 4> kVatSuffixes = {"MWST", "TVA", "IVA", "VAT"};
constexpr std::array<int, 8> kUIDWeights = {5, 4, 3, 2, 7, 6, 5, 4};

}  // namespace

std::string S1Text(const BillInformation& information) {
  std::string tags;
  const auto add = [&tags](std::string_view tag, std::string_view value) {
    tags += fmt::format("/{}/{}", tag, Escaped(value));
  };
  if (!information.InvoiceNumber.empty()) add("10", information.InvoiceNumber);
  if (information.InvoiceDate) {
    const auto c = platform::Civil(*information.InvoiceDate);
    add("11", fmt::format("{:02}{:02}{:02}", c.year % 100, c.month, c.day));
  }
  if (!information.UID.empty()) add("30", information.UID);
  if (!information.VatRate.empty()) add("32", information.VatRate);
  // Tests for presence, not for zero: a term of 0 days still writes "/40/0:0".
  if (information.PaymentTermDays) add("40", fmt::format("0:{}", *information.PaymentTermDays));
  return tags.empty() ? "" : "//S1" + tags;
}

platform::Result<std::string> VatNumberDigits(std::string_view vatNumber) {
  // CHE-123.456.788 MWST: the digits at 4-6, 8-10 and 12-14, the suffix from 16.
  constexpr std::string_view kForm = "CHE-ddd.ddd.ddd ";
  // Longer than the form, so that every index below exists and something is left for the suffix.
  bool formed = vatNumber.size() > kForm.size();
  std::string digits;
  for (size_t i = 0; formed && i < kForm.size(); ++i) {
    if (kForm[i] == 'd') {
      formed = platform::IsDigit(vatNumber[i]);
      digits += vatNumber[i];
    } else {
      formed = vatNumber[i] == kForm[i];
    }
  }
  bool suffixed = false;
  for (std::string_view suffix : kVatSuffixes) {
    // A string that failed the form may be too short for substr, which would throw; the test of
    // formed comes first.
    suffixed = suffixed || (formed && vatNumber.substr(kForm.size()) == suffix);
  }
  if (!suffixed) {
    return platform::fail(
        "not a UID with its VAT suffix, such as CHE-123.456.788 MWST (the suffix MWST, TVA, IVA "
        "or VAT)");
  }
  int sum = 0;
  for (size_t i = 0; i < kUIDWeights.size(); ++i) sum += (digits[i] - '0') * kUIDWeights[i];
  // For 12345678 the sum is 168, 168 % 11 = 3 and 11 - 3 = 8. A remainder of 0 gives 11, which the
  // outer % 11 turns into 0.
  const int check = (11 - sum % 11) % 11;  // 10 is no UID's
  if (check == 10 || digits[8] - '0' != check) {
    return platform::fail(
        "the check digit does not match: the last digit of the UID is not the one its first "
        "eight give; check the number on the UID register");
  }
  return digits;
}

}  // namespace qrbill
