/*
 * Minimal test that passes whenever the capture tests compile and link.
 */
#include <gtest/gtest.h>
TEST(captureSmoke, Builds) { SUCCEED(); }
