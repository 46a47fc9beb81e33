/*
 * Drives a single cursor along one line of Markdown, so each check relies on the position left by
 * the calls before it.
 */
#include "description/source.hpp"

#include <gtest/gtest.h>

#include <string>

namespace description {
namespace {

TEST(SourceCursor, FollowsTextPointers) {
  const std::string src = "a **b** `c` ~~d~~";
  SourceCursor cursor(src);
  std::string_view view = src;
  EXPECT_EQ(cursor.offset(view.substr(4, 1)), 4u);
  EXPECT_EQ(cursor.offset(" "), SourceCursor::kUnknown);
  EXPECT_EQ(cursor.before(4), '*');
  EXPECT_EQ(cursor.before(0), ' ');

  // Standing after "b" at offset 5, the cursor takes two stars and stops at 7, the blank before
  // the code span.
  cursor.passed(view.substr(4, 1));  // "b"
  EXPECT_EQ(cursor.takeDelimiters(2), '*');
  EXPECT_EQ(cursor.rest(), " `c` ~~d~~");
  EXPECT_EQ(cursor.takeDelimiters(1), '\0');  // a blank stands there
  EXPECT_EQ(cursor.rest(), "");

  cursor.passed(view.substr(9, 1));  // "c"
  cursor.skipCloser('`', SourceCursor::kUnknown, true);
  EXPECT_EQ(cursor.rest(), " ~~d~~");
  // With max 1, only the first of the two closing tildes is passed.
  cursor.passed(view.substr(14, 1));  // "d"
  cursor.skipCloser('~', 1);
  EXPECT_EQ(cursor.rest(), "~");
  cursor.skipCloser('$', 1);
  EXPECT_EQ(cursor.rest(), "");
  cursor.passed("made up");
  EXPECT_EQ(cursor.takeDelimiters(1), '\0');
}

}  // namespace
}  // namespace description
