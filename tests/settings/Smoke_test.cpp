/*
 * Only checks that the settings test target compiles, links and runs.
 */
#include <gtest/gtest.h>
TEST(settingsSmoke, Builds) { SUCCEED(); }
