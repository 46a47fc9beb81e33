/*
 * Checks address detection and relative targets against tables of short inputs, with findAddress
 * searching from offset 0.
 */
#include "description/autolink.hpp"

#include <gtest/gtest.h>

#include <string>

namespace description {
namespace {

TEST(Autolink, FindsBareAddresses) {
  struct Case {
    std::string text;
    char before;
    std::string address;  // empty: none
  };
  const Case cases[] = {
      {"see https://a.ch/x.", ' ', "https://a.ch/x"},
      {"(http://h.ch/a_(b)))", ' ', "http://h.ch/a_(b)"},
      {"MAILTO:a@b.ch, more", ' ', "MAILTO:a@b.ch"},
      {"file:///etc/x<b>", ' ', "file:///etc/x"},
      {"xhttp://no.ch", ' ', ""},
      {"http://no.ch", 'x', ""},
      {"http://.,;", ' ', ""},
      {"http:// and then ftp://f.ch", ' ', "ftp://f.ch"},
      {"www.example.com a@b.ch gopher://g", ' ', ""},
  };
  for (const Case& c : cases) {
    auto [begin, end] = findAddress(c.text, 0, c.before);
    // A missing address becomes an empty string, since substr would throw at npos.
    std::string got = begin == std::string::npos ? "" : c.text.substr(begin, end - begin);
    EXPECT_EQ(got, c.address) << c.text;
  }
}

TEST(Autolink, RelativeTargets) {
  for (const char* href : {"", "#top", "/p", "./r", "../r"}) EXPECT_TRUE(isRelative(href)) << href;
  // A plain name such as "r" counts as not relative, since it has none of the accepted prefixes.
  for (const char* href : {"//h.ch", "http://x.ch", "mailto:a@b.ch", "r"}) {
    EXPECT_FALSE(isRelative(href)) << href;
  }
}

}  // namespace
}  // namespace description
