/*
 * Checks that a `Published<int>` built with 1 reads back 1.
 */
#include <gtest/gtest.h>
#include "platform/foundation/Observable.h"
TEST(ModelSmoke, Builds) { cw::Published<int> p(1); EXPECT_EQ(p.get(), 1); }
