/*
 * Pins down durationFromSeconds for every kind of double (zero, negative, NaN, tiny, huge,
 * infinite) and that toSeconds inverts it. It also sanity-checks the real steady and wall clocks.
 */
#include "platform/foundation/Clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace cw::test {
namespace {

TEST(Clock, DurationFromSecondsHasNoUndefinedCases) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double seconds;
    Duration expected;
  };
  // Non-positive values and NaN give zero, and results round to the nearest tick (0.4e-9 gives 0,
  // 0.6e-9 gives 1). Values beyond the range saturate to Duration::max().
  const std::vector<Case> cases{
      {0.0, Duration::zero()},
      {-0.0, Duration::zero()},
      {nan, Duration::zero()},
      {-nan, Duration::zero()},
      {-1.0, Duration::zero()},
      {-inf, Duration::zero()},
      {-1e300, Duration::zero()},
      {1.5, std::chrono::milliseconds(1500)},
      {2.0, std::chrono::seconds(2)},
      {1e-9, Duration(1)},
      {0.4e-9, Duration::zero()},
      {0.6e-9, Duration(1)},
      {std::numeric_limits<double>::denorm_min(), Duration::zero()},
      {86400.0 * 365, std::chrono::hours(24 * 365)},
      {inf, Duration::max()},
      {1e300, Duration::max()},
      {std::numeric_limits<double>::max(), Duration::max()},
      {9.3e9, Duration::max()},  // past about 292 years
  };
  for (const auto& c : cases) EXPECT_EQ(durationFromSeconds(c.seconds), c.expected) << c.seconds;
}

TEST(Clock, DurationFromSecondsJustBelowTheLimitStaysInRange) {
  // The largest tick count, expressed in seconds, may round above the true maximum as a double.
  // Stepping 64 representable values down checks that inputs near the edge stay large and positive
  // instead of wrapping.
  const double limit = static_cast<double>(std::numeric_limits<Duration::rep>::max()) / 1e9;
  for (double s = limit, i = 0; i < 64; ++i) {
    s = std::nextafter(s, 0.0);
    Duration d = durationFromSeconds(s);
    EXPECT_GT(d, std::chrono::hours(24 * 365 * 290)) << s;
  }
}

TEST(Clock, ToSecondsIsTheInverse) {
  // 0.25 and 3.75 are exact in binary, so exact equality of doubles is valid here.
  EXPECT_EQ(toSeconds(std::chrono::milliseconds(250)), 0.25);
  EXPECT_EQ(toSeconds(durationFromSeconds(3.75)), 3.75);
  EXPECT_EQ(toSeconds(Duration::zero()), 0.0);
}

TEST(Clock, SteadyClockIsMonotonicAndWallClockIsNearSystemTime) {
  SteadyClock steady;
  MonoTime a = steady.now();
  MonoTime b = steady.now();
  // Two calls can read the same tick, so equal values are allowed.
  EXPECT_LE(a, b);
  SystemWallClock wall;
  auto diff = wall.now() - std::chrono::system_clock::now();
  EXPECT_LT(std::chrono::abs(diff), std::chrono::seconds(5));
}

}  // namespace
}  // namespace cw::test
