#include <gtest/gtest.h>
TEST(NetSmoke, Builds) { SUCCEED(); }
