/*
 * Checks Quote and Excerpt against tables of inputs and exact results, including invalid bytes,
 * controls and characters outside ASCII.
 */
#include "platform/quote.hpp"

#include <gtest/gtest.h>

namespace {

TEST(QuoteTest, WritesGoEscapes) {
  struct Case {
    std::string_view in;
    std::string_view want;
  };
  // The row with a NUL gives its length, 13, since a view made from the bare literal would end at
  // the NUL.
  const Case cases[] = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {"say \"hi\" \\o/", R"("say \"hi\" \\o/")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {std::string_view("nul\0esc\x1b del\x7f", 13), R"("nul\x00esc\x1b del\x7f")"},
      {"bad \xff byte \xc3", R"("bad \xff byte \xc3")"},
      {"Zürich ß 日本 😀", R"("Zürich ß 日本 😀")"},
      {"no\u00a0break", R"("no\u00a0break")"},
      {"zero\u200bwidth", R"("zero\u200bwidth")"},
      {"private \U000F0000", R"("private \U000f0000")"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::Quote(c.in), c.want) << c.in;
}

TEST(QuoteTest, ExcerptKeepsOneLineOfPrintableText) {
  struct Case {
    std::string in;
    size_t max;
    std::string want;
  };
  // The literal is split before "end" because a hex escape takes every hex digit that follows, the
  // e included. Only the ESC byte is dropped from the colour sequence; "[31m" prints and stays.
  const Case cases[] = {
      {"<html>\r\n  <body>Service\tUnavailable</body>\n", 200,
       "<html> <body>Service Unavailable</body>"},
      {"\x1b[31mred\x07\xff\xfe"
       "end",
       200, "[31mred end"},
      {"Zürich 😀 ok", 200, "Zürich 😀 ok"},
      {"abcdef", 3, "abc…"},
      {"abc", 3, "abc"},
      {"ab  cd", 3, "ab…"},
      {"\n\n", 5, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::Excerpt(c.in, c.max), c.want) << c.in;
}

}  // namespace
