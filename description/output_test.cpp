/*
 * Checks the bookkeeping of Output on strings that already hold text, so positions count from the
 * start of the string and not of the fragment. One test follows marks through replacements, the
 * other runs the same cut under each setting that matters.
 */
#include "description/output.hpp"

#include <gtest/gtest.h>

#include <string>

namespace description {
namespace {

TEST(Output, ReplaceKeepsMarksOnTheirCharacters) {
  std::string text = "before";
  Output out(text, false, true, 0);
  EXPECT_TRUE(out.empty());
  out.text() += "<p>";
  Output::Mark before = out.mark();  // at "<em>"
  out.text() += "<em>a\n";
  Output::Mark line = out.mark();  // after the line feed
  out.text() += "b";
  // The mark at 9 is where the replacement begins and stays; the one at 15 moves back by three.
  out.replace(9, 4, "*");
  EXPECT_EQ(out.text(), "before<p>*a\nb");
  EXPECT_EQ(out.at(before), 9u);
  EXPECT_EQ(out.at(line), 12u);
  out.replace(6, std::string::npos, "<dl>");
  EXPECT_EQ(out.text(), "before<dl>");
  out.dropMarks(0);
  // This is the index of the mark, not its position, which is 10 here.
  EXPECT_EQ(out.mark(), 0u);
}

TEST(Output, CutsOnlyWithTheAllowlist) {
  struct Case {
    const char* name;
    bool allowlist;
    bool readsAsWritten;
    std::string text;
    bool sanitized;
  };
  const Case cases[] = {
      {"allowlist cuts and keeps the verdict", true, true, "a<x>b", true},
      {"without it the markup stays and the verdict goes", false, true, "a<x>b", false},
      {"no cuts in a text that does not read as written", true, false, "a<x>b", false},
  };
  for (const Case& c : cases) {
    // The middle byte equals the cut start mark, so this also shows that finish does not scan what
    // stood before the fragment.
    std::string text = "x\x01y";  // what stood before stays as it is
    Output out(text, c.allowlist, c.readsAsWritten, 0);
    out.text() += 'a';
    bool cut = out.beginCut(false);
    out.text() += "<x>";
    out.endCut(cut);
    // Markup that is kept needs no cut: nothing is written and the verdict stays.
    EXPECT_FALSE(out.beginCut(true)) << c.name;
    out.text() += 'b';
    bool sanitized = out.sanitized();
    out.finish();
    // Only with both flags set is "<x>" cut.
    EXPECT_EQ(text, "x\x01y" + (c.allowlist && c.readsAsWritten ? "ab" : c.text)) << c.name;
    EXPECT_EQ(sanitized, c.sanitized) << c.name;
  }
}

}  // namespace
}  // namespace description
