/*
 * Passes whenever the media test binary builds and starts.
 */
#include <gtest/gtest.h>
TEST(MediaSmoke, Builds) { SUCCEED(); }
