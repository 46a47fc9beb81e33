/*
 * Runs boundNesting on small HTML snippets with a depth limit of 3 and compares the whole output,
 * so a tag wrongly kept or dropped shows up in the text. A second test feeds long, ordinary markup
 * through at a limit of 512 and expects it back unchanged. Times builds the repeated tags for
 * both.
 */
#include "description/nesting.hpp"

#include <gtest/gtest.h>

#include <string>

namespace description {
namespace {

std::string Times(std::string_view s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

TEST(BoundNesting, LeavesOutWhatNestsTooDeep) {
  struct Case {
    const char* name;
    std::string html;
    std::string bounded;
  };
  const Case cases[] = {
      {"deep elements keep their content", Times("<div>", 5) + "x" + Times("</div>", 5),
       Times("<div>", 3) + "x" + Times("</div>", 3)},
      {"end tags of the elements left out go with them",
       "<b>" + Times("<i>", 4) + "x" + Times("</i>", 4) + "</b>y", "<b><i><i>x</i></i></b>y"},
      {"void elements, comments and raw text do not nest",
       "<div><br><img src=x><!-- <div><div> --><script><div><div></script><p>a</p></div>",
       "<div><br><img src=x><!-- <div><div> --><script><div><div></script><p>a</p></div>"},
      {"implied end tags", "<ul><li>a<li>b<li>c</ul><p>d<p>e<p>f</p><table><tr><td>f<td>g</table>",
       "<ul><li>a<li>b<li>c</ul><p>d<p>e<p>f</p><table><tr><td>f<td>g</table>"},
      {"a raw text element too deep goes with its text",
       Times("<div>", 3) + "<style><b>x</b></style>y", Times("<div>", 3) + "</style>y"},
      {"end tags that close nothing count as nothing", "<span><div></span><span><div></span>x",
       "<span><div></span><span></span>x"},
      {"self-closing tags close in svg only", "<svg><g/><g/><g/><g/></svg><i/><i/><i/><i/>",
       "<svg><g/><g/><g/><g/></svg><i/><i/><i/>"},
      {"a tag open at the end is no markup", "<b>a</b><i title=\"x>", "<b>a</b>"},
      {"a comment open at the end is no comment", "a<!-- b", "a"},
      {"tags with very many attributes", "<b" + Times(" a", 65) + ">x</b>", "x</b>"},
      {"text with angle brackets", "a < b <3 </ c", "a < b <3 </ c"},
  };
  // The limit counts every open element. In the second case the "b" takes one level, so two of the
  // four "i" fit, and the first two "</i>" go with the two left out. In the "span" case "</span>"
  // cannot close past an open "div", so span, div and span fill the three levels and the second
  // "div" goes.
  for (const Case& c : cases) EXPECT_EQ(boundNesting(c.html, 3), c.bounded) << c.name;
}

// There are more rounds than levels, so a single element wrongly left open per round would pass
// 512 and lose tags. Each "</ul>" closes the open "li" with it, and each new "<p>" closes the one
// before.
TEST(BoundNesting, OrdinaryMarkupIsNotTouched) {
  std::string html = Times("<ul><li>a<li><b>b</b></ul><p>c<div>d</div>", 600);
  EXPECT_EQ(boundNesting(html, 512), html);
}

}  // namespace
}  // namespace description
