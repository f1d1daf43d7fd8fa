/*
 * Checks which of the four view schedules run for a given set of playback flags, and the minimum
 * interval between ticks of each.
 */
#include "app/teleprompter/ViewTimeline.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace cw::test {
namespace {

struct TimelineCase {
  std::string name;
  bool playing, countingDown, scrubbing;
  std::array<bool, 4> runs;  // scroll text, countdown bar, progress line, readout
};

// The scroll text runs while playing, counting down or scrubbing; the countdown bar only while
// counting down; the progress line and readout while playing or scrubbing.
TEST(ViewTimeline, WhichSchedulesRun) {
  const std::vector<TimelineCase> cases{
      {"paused: nothing runs", false, false, false, {false, false, false, false}},
      {"playing", true, false, false, {true, false, true, true}},
      {"counting down", false, true, false, {true, true, false, false}},
      {"scrubbing", false, false, true, {true, false, true, true}},
  };
  for (const auto& c : cases) {
    ScrollInputs in;
    in.isPlaying = c.playing;
    in.isCountingDown = c.countingDown;
    in.isScrubbing = c.scrubbing;
    // runs[i] is matched against kAllViewTimelines[i], so the order in the runs comment must stay
    // the order of that array.
    for (std::size_t i = 0; i < kAllViewTimelines.size(); ++i)
      EXPECT_EQ(timelineRuns(kAllViewTimelines[i], in), c.runs[i]) << c.name << " timeline " << i;
  }
}

TEST(ViewTimeline, MinimumIntervals) {
  EXPECT_NEAR(toSeconds(minimumInterval(ViewTimeline::scrollText)), 1.0 / 60, 1e-9);
  EXPECT_NEAR(toSeconds(minimumInterval(ViewTimeline::countdownBar)), 1.0 / 30, 1e-9);
  EXPECT_DOUBLE_EQ(toSeconds(minimumInterval(ViewTimeline::progressLine)), 0.1);
  EXPECT_DOUBLE_EQ(toSeconds(minimumInterval(ViewTimeline::readout)), 0.25);
}

}  // namespace
}  // namespace cw::test
