// Prints invoice documents with headless Chromium, as the Gotenberg stand-in
// does, and measures the QR bill on the printed page (tests/support/slip.hpp).
// Each case is printed once and every check runs on that print.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "qrbill/rules.hpp"
#include "tests/support/pdf.hpp"
#include "tests/support/slip.hpp"

namespace invoice {
namespace {

namespace fs = std::filesystem;
using testing_support::SlipCase;

// The cases at the limits have every field of both parties at its longest.
TEST(SlipCases, AtTheLimits) {
  for (const auto& c : testing_support::SlipCases()) {
    if (c.name.find("Limits") == std::string::npos) continue;
    for (const qrbill::Party* party : {&c.creditor, &*c.debtor}) {
      SCOPED_TRACE(c.name + ": " + party->Name);
      const qrbill::Address& a = party->Address;
      EXPECT_EQ(qrbill::CharacterCount(party->Name), qrbill::kMaxNameLength);
      EXPECT_EQ(qrbill::CharacterCount(a.Street), qrbill::kMaxStreetLength);
      EXPECT_EQ(qrbill::CharacterCount(a.Number), qrbill::kMaxNumberLength);
      EXPECT_EQ(qrbill::CharacterCount(a.ZIPCode), qrbill::kMaxZIPCodeLength);
      EXPECT_EQ(qrbill::CharacterCount(a.Place), qrbill::kMaxPlaceLength);
    }
  }
}

class Slip : public testing::TestWithParam<SlipCase> {};

TEST_P(Slip, ByTheStyleGuide) {
  testing_support::ExpectSlipByTheStyleGuide(
      GetParam(), "standin", [](const std::string& html, const fs::path& pdf) {
        const fs::path dir = pdf.parent_path();
        std::ofstream(dir / "invoice.html", std::ios::binary) << html;
        std::string log;
        ASSERT_EQ(testing_support::PrintToPdf(dir / "invoice.html", pdf, dir / "profile", &log), 0)
            << log;
      });
}

INSTANTIATE_TEST_SUITE_P(Cases, Slip, testing::ValuesIn(testing_support::SlipCases()),
                         [](const auto& instance) { return instance.param.name; });

}  // namespace
}  // namespace invoice
