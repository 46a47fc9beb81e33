/*
 * Checks the path cleaning against a table of inputs and results, printing the input when a case
 * fails.
 */
#include "platform/path.hpp"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(CleanPathTest, ResolvesLexically) {
  struct Case {
    const char* path;
    const char* clean;
  };
  // Names such as "b..", ".b" and "..c" must survive, as only whole elements of one or two dots
  // are special.
  const Case cases[] = {
      {"", "."},
      {"/", "/"},
      {"abc", "abc"},
      {"/etc/xdg//hourbook/config.json", "/etc/xdg/hourbook/config.json"},
      {"/etc/xdg/", "/etc/xdg"},
      {"./a/./b/.", "a/b"},
      {"/a/b/../c", "/a/c"},
      {"/a/b/../../..", "/"},
      {"/../a", "/a"},
      {"a/../..", ".."},
      {"../../a/../b", "../../b"},
      {"a/..", "."},
      {"/ab/../abc", "/abc"},
      {"/a/b../c", "/a/b../c"},
      {"/a/.b/..c/", "/a/.b/..c"},
      {"//a//b//", "/a/b"},
  };
  for (const Case& c : cases) EXPECT_EQ(CleanPath(c.path), c.clean) << c.path;
}

}  // namespace
}  // namespace platform
