/*
 * Checks which identifiers a sequence of headings gets from one HeadingIDs, and how explicitID
 * splits a heading text. Each case of the first test starts with an empty set, since the result
 * depends on what was taken before and in which order.
 */
#include "description/headings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace description {
namespace {

TEST(HeadingIDs, RepeatsGetTheFirstFreeSuffix) {
  struct Case {
    const char* name;
    std::vector<std::string> headings;  // "{#x}" stands for an explicit identifier x
    std::vector<std::string> ids;
  };
  // In "taken out of order" the third "a" finds "a-2" taken and gets "a-3"; the fourth goes on
  // from there to "a-4".
  const Case cases[] = {
      {"repeat", {"a", "a 1", "a"}, {"a", "a-1", "a-2"}},
      {"suffix of a suffix", {"a", "a", "a-1"}, {"a", "a-1", "a-1-1"}},
      {"taken out of order", {"a-2", "a", "a", "a", "a"}, {"a-2", "a", "a-1", "a-3", "a-4"}},
      {"explicit ones count", {"{#a-1}", "a", "a", "{#a}"}, {"a-1", "a", "a-2", "a"}},
      {"lowered and joined", {"Notes", "notes!", "NOTES"}, {"notes", "notes-1", "notes-2"}},
      {"without letters", {"---", "?"}, {"empty", "empty-1"}},
  };
  for (const Case& c : cases) {
    HeadingIDs ids;
    std::vector<std::string> got;
    for (const std::string& h : c.headings) {
      if (h.starts_with("{#")) {
        // Strips "{#" and "}". An explicit identifier is expected back as written even when it
        // repeats one already taken.
        got.push_back(h.substr(2, h.size() - 3));
        ids.take(got.back());
      } else {
        got.push_back(ids.automatic(h));
      }
    }
    EXPECT_EQ(got, c.ids) << c.name;
  }
}

TEST(HeadingIDs, ExplicitIdentifierAtTheEnd) {
  struct Case {
    std::string text;
    bool found;
    std::string name;
    std::string rest;
  };
  // The refused ones have a blank in the name, no name, text after the brace, and a brace within
  // the name.
  const Case cases[] = {
      {"Setup {#install}", true, "install", "Setup"},
      {"Setup {#install}  ", true, "install", "Setup"},
      {"{#only}", true, "only", ""},
      {"A {#b c}", false, "", ""},
      {"A {#}", false, "", ""},
      {"A {#b} c", false, "", ""},
      {"A {#{b}", false, "", ""},
  };
  for (const Case& c : cases) {
    auto id = explicitID(c.text);
    ASSERT_EQ(id.has_value(), c.found) << c.text;
    // A refused text has no name or rest to compare.
    if (!id) continue;
    EXPECT_EQ(id->name, c.name) << c.text;
    EXPECT_EQ(id->rest, c.rest) << c.text;
  }
}

}  // namespace
}  // namespace description
