#include "convert/pdfcheck.hpp"

#include <gtest/gtest.h>

namespace convert {
namespace {

TEST(PdfCheckTest, AcceptsWholePdfsOnly) {
  const std::string body(5000, 'x');
  struct Case {
    const char* name;
    std::string bytes;
    std::string verdict;
  };
  const Case cases[] = {
      {"whole", "%PDF-1.7\n" + body + "\n%%EOF\n", ""},
      {"CR LF and no final line end", "%PDF-1.4\r\n" + body + "\r\n%%EOF", ""},
      {"an update after the first end", "%PDF-1.4\n%%EOF\n" + body + "\n%%EOF\r\n", ""},
      {"empty", "", "an empty answer"},
      {"an HTML page", "<!DOCTYPE html><html>busy</html>", "no PDF"},
      {"cut short", "%PDF-1.7\n" + body, "a PDF cut short (no %%EOF line at its end)"},
      {"the end too far back", "%PDF-1.7\n%%EOF\n" + body,
       "a PDF cut short (no %%EOF line at its end)"},
      {"the end inside a line", "%PDF-1.7\n" + body + "x%%EOF\n",
       "a PDF cut short (no %%EOF line at its end)"},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckPDF(c.bytes), c.verdict) << c.name;
  EXPECT_EQ(FirstBytes("<h1>\x01\xff</h1>" + body),
            R"("<h1>\x01\xff</h1>xxxxxxxxxxxxxxxxxxxxxxxxxxxxx")");
}

}  // namespace
}  // namespace convert
