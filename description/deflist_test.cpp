/*
 * Checks definition lists from plain text to HTML. LinesOf cuts a text into lines marked by
 * startsDefinition, and the tests hand these to isDefinitionList and definitionList together with
 * the same text.
 */
#include "description/deflist.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace description {
namespace {

// Lines of a paragraph from its text; a line that begins with ": " is a definition.
std::vector<ParagraphLine> LinesOf(std::string_view text) {
  std::vector<ParagraphLine> lines;
  // Each start is one past a "\n", which definitionList relies on to find where the line before
  // ends: "Term\n: one" gives 0 and 5.
  for (size_t start = 0;;) {
    lines.push_back({start, startsDefinition(text.substr(start))});
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) return lines;
    start = end + 1;
  }
}

TEST(DefinitionList, TermsAndDefinitions) {
  struct Case {
    const char* name;
    std::string text;
    bool continues;
    std::string list;
  };
  const Case cases[] = {
      {"one term", "Term\n: one", false, "<dl>\n<dt>Term</dt>\n<dd>one</dd>\n</dl>\n"},
      {"continued definition and a second term", "T\n: a\n:\tb\nmore\nU\n: c", false,
       "<dl>\n<dt>T</dt>\n<dd>a</dd>\n<dd>b\nmore</dd>\n<dt>U</dt>\n<dd>c</dd>\n</dl>\n"},
      {"two terms before", "A\nB\n: d", false, "<dl>\n<dt>A</dt>\n<dt>B</dt>\n<dd>d</dd>\n</dl>\n"},
      {"goes on from a list before", "T\n: d", true, "<dt>T</dt>\n<dd>d</dd>\n</dl>\n"},
  };
  for (const Case& c : cases) {
    auto lines = LinesOf(c.text);
    EXPECT_TRUE(isDefinitionList(lines, false)) << c.name;
    EXPECT_EQ(definitionList(c.text, lines, c.continues), c.list) << c.name;
  }
}

TEST(DefinitionList, OnlyWhereTheLinesAllow) {
  // One refusal for each condition: no definition at all, a definition on the first line, and line
  // ends crossed by other markup.
  EXPECT_FALSE(isDefinitionList(LinesOf("a\nb"), false));
  EXPECT_FALSE(isDefinitionList(LinesOf(": a\nb"), false));
  EXPECT_FALSE(isDefinitionList(LinesOf("a\n: b"), true));
  // The colon needs a blank right after it; a lone one is too short to have it.
  EXPECT_FALSE(startsDefinition(":x"));
  EXPECT_FALSE(startsDefinition(":"));
}

}  // namespace
}  // namespace description
