/*
 * Checks only that the views test target builds and runs.
 */
#include <gtest/gtest.h>
TEST(viewsSmoke, Builds) { SUCCEED(); }
