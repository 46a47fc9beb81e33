/*
 * Runs closesBefore over a table of following texts that reach each of its branches: empty, ASCII,
 * other characters and undecodable bytes.
 */
#include "description/emphasis.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace description {
namespace {

TEST(Emphasis, ClosesOnlyOutsideAWord) {
  struct Case {
    const char* name;
    std::string_view rest;
    bool closes;
  };
  // "\xC3\xA9" is one letter in UTF-8, while "\xC3" alone lacks its second byte and so counts as
  // no part of a word.
  const Case cases[] = {
      {"at the end", "", true},
      {"before a blank", " x", true},
      {"before punctuation", ", x", true},
      {"before an ASCII letter", "baz", false},
      {"before an ASCII digit", "1", false},
      {"before a letter with an accent", "\xC3\xA9t\xC3\xA9", false},
      {"before a combining mark", "\xCC\x81", false},
      {"before a digit of another script", "\xD9\xA3", false},
      {"before a dash", "\xE2\x80\x94", true},
      {"before a no-break space", "\xC2\xA0", true},
      {"before a broken sequence", "\xC3", true},
  };
  for (const Case& c : cases) EXPECT_EQ(closesBefore(c.rest), c.closes) << c.name;
}

}  // namespace
}  // namespace description
