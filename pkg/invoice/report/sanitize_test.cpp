/*
 * Checks that a plain paragraph comes out of sanitizeHTML unchanged.
 */
#include "pkg/invoice/report/sanitize.hpp"

#include <gtest/gtest.h>

namespace invoice::report {
namespace {
TEST(Sanitize, Smoke) { EXPECT_EQ(sanitizeHTML("<p>x</p>"), "<p>x</p>"); }
}  // namespace
}  // namespace invoice::report
