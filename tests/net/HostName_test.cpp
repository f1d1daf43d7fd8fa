/*
 * Checks that localHostName returns the same non-empty name as the system's gethostname call.
 */
#include "platform/net/HostName.h"

#include <unistd.h>

#include <gtest/gtest.h>

namespace cw::test {
namespace {

TEST(HostName, IsTheSystemsName) {
  char name[256] = {};
  ASSERT_EQ(::gethostname(name, sizeof name - 1), 0);
  EXPECT_EQ(localHostName(), name);
  EXPECT_FALSE(localHostName().empty());
}

}  // namespace
}  // namespace cw::test
