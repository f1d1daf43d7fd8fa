/*
 * An empty test that only checks the control test target builds and runs.
 */
#include <gtest/gtest.h>
TEST(ControlSmoke, Builds) { SUCCEED(); }
