// Prints invoice documents with a real local Chromium through
// convert::Chromium and measures the QR bill on the printed page, case by
// case as the layout test does for the Gotenberg stand-in's way of printing
// (tests/support/slip.hpp): both ways must lay the slip out alike.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "convert/chromium.hpp"
#include "platform/reader.hpp"
#include "tests/support/slip.hpp"

namespace convert {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::SlipCase;

class ChromiumSlip : public testing::TestWithParam<SlipCase> {};

TEST_P(ChromiumSlip, ByTheStyleGuide) {
  // The browser on the PATH, as a run without a conversion server finds it;
  // the deadline leaves room for a loaded machine and a sanitizer build.
  const auto browser = Chromium::Find("", 120s);
  ASSERT_TRUE(browser) << "no chromium on the PATH";
  testing_support::ExpectSlipByTheStyleGuide(GetParam(), "local",
                                             [&](const std::string& html, const fs::path& pdf) {
                                               auto printed = browser->HtmlToPdf(html);
                                               ASSERT_TRUE(printed) << printed.error().message;
                                               auto bytes = platform::ReadAll(**printed);
                                               ASSERT_TRUE(bytes) << bytes.error().message;
                                               std::ofstream(pdf, std::ios::binary) << *bytes;
                                             });
}

INSTANTIATE_TEST_SUITE_P(Cases, ChromiumSlip, testing::ValuesIn(testing_support::SlipCases()),
                         [](const auto& instance) { return instance.param.name; });

}  // namespace
}  // namespace convert
