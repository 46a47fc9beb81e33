/*
 * Checks that one plain word becomes a paragraph ending in a newline.
 */
#include "pkg/invoice/report/markdown.hpp"

#include <gtest/gtest.h>

namespace invoice::report {
namespace {
TEST(Markdown, Smoke) { EXPECT_EQ(mdToHTML("x"), "<p>x</p>\n"); }
}  // namespace
}  // namespace invoice::report
