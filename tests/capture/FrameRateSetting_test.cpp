// How a target rate meets the ranges of a camera's active format, and the duration asked for.
#include "app/capture/FrameRateSetting.h"

#include <gtest/gtest.h>

#include <limits>

namespace cw::test {
namespace {

// The expected match is the first range whose ends, each widened by a tenth, hold the rate. For
// example, 14.91 is 0.09 under the minimum 15 and matches, while 14.89 is 0.11 under it and does
// not. With ranges {5,5}, {1,60} and {30,30}, a rate of 30 matches {1,60} before {30,30} is
// reached.
TEST(FrameRateSetting, FirstRangeWithinATenthOfItsEnds) {
  struct Case {
    const char* name;
    std::vector<FrameRateRange> ranges;
    double rate;
    std::optional<FrameRateRange> match;
  };
  // A NaN rate must match nothing, even the wide range {1,30}.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"inside", {{1, 30}}, 24, FrameRateRange{1, 30}},
      {"30 on a 29.97 camera", {{29.97, 29.97}}, 30, FrameRateRange{29.97, 29.97}},
      {"just below the minimum", {{15, 30}}, 14.91, FrameRateRange{15, 30}},
      {"too far below", {{15, 30}}, 14.89, std::nullopt},
      {"too far above", {{1, 30}}, 30.11, std::nullopt},
      {"the first that takes it", {{5, 5}, {1, 60}, {30, 30}}, 30, FrameRateRange{1, 60}},
      {"no ranges", {}, 30, std::nullopt},
      {"not a number", {{1, 30}}, nan, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(matchingFrameRateRange(c.ranges, c.rate), c.match);
  }
}

TEST(FrameRateSetting, DurationIsOneOverTheTruncatedRate) {
  struct Case {
    double rate;
    FrameDuration duration;
  };
  const Case cases[] = {
      {30, {1, 30}},
      {29.97, {1, 29}},
      {59.94, {1, 59}},
      {24, {1, 24}},
      {1, {1, 1}},
      {0.5, {}},
      {0, {}},
      {-30, {}},
      {std::numeric_limits<double>::quiet_NaN(), {}},
      {std::numeric_limits<double>::infinity(), {}},
      {1e12, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    EXPECT_EQ(frameDurationFor(c.rate), c.duration);
  }
}

}  // namespace
}  // namespace cw::test
