// A continuous slider on whole steps: the ends are exact, values in between round-trip.
#include "app/settings/SliderScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace cw::test {
namespace {

// Both ends map exactly with no rounding error, even for ranges built from thirds. Positions
// outside 0 to steps() clamp to the nearest end.
TEST(SliderScale, TheEndsGiveExactlyTheRangesEnds) {
  struct Range {
    double lower, upper;
  };
  for (Range r : {Range{0, 1}, Range{0.1, 0.7}, Range{25, 150}, Range{-3, 3}, Range{1.0 / 3, 2.0 / 3}}) {
    SliderScale s(r.lower, r.upper);
    EXPECT_EQ(s.valueAt(0), r.lower);
    EXPECT_EQ(s.valueAt(s.steps()), r.upper);
    EXPECT_EQ(s.valueAt(-5), r.lower);
    EXPECT_EQ(s.valueAt(s.steps() + 5), r.upper);
    EXPECT_EQ(s.positionOf(r.lower), 0);
    EXPECT_EQ(s.positionOf(r.upper), s.steps());
  }
}

// For the range 0 to 1, position 7500 is 0.75, so one step is 0.0001. Then 0.00004 rounds down to
// 0, 0.00006 rounds up to 1, and each tested position converts back to itself.
TEST(SliderScale, ValuesInBetweenMapToTheNearestStep) {
  SliderScale s(0, 1);
  EXPECT_EQ(s.positionOf(0.75), 7500);
  EXPECT_DOUBLE_EQ(s.valueAt(7500), 0.75);
  EXPECT_EQ(s.positionOf(0.00004), 0);
  EXPECT_EQ(s.positionOf(0.00006), 1);
  for (int p : {1, 17, 5000, 9999}) EXPECT_EQ(s.positionOf(s.valueAt(p)), p);
}

// NaN shows at the lower end and each infinity at its own end. Bounds given in reverse are
// swapped. A zero-width range puts its single value at position 0 and returns it at the last step.
TEST(SliderScale, OutOfRangeAndNonFiniteValuesShowAtAnEnd) {
  SliderScale s(2, 8);
  EXPECT_EQ(s.positionOf(-100), 0);
  EXPECT_EQ(s.positionOf(100), s.steps());
  EXPECT_EQ(s.positionOf(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(s.positionOf(std::numeric_limits<double>::infinity()), s.steps());
  EXPECT_EQ(s.positionOf(-std::numeric_limits<double>::infinity()), 0);
  SliderScale reversed(8, 2);
  EXPECT_EQ(reversed.lower(), 2);
  EXPECT_EQ(reversed.upper(), 8);
  SliderScale point(5, 5);
  EXPECT_EQ(point.positionOf(5), 0);
  EXPECT_EQ(point.valueAt(point.steps()), 5);
}

}  // namespace
}  // namespace cw::test
