/*
 * Tests RedrawSchedule against a VirtualScheduler whose clock moves only when advance is called,
 * so frame counts and times are exact: a running schedule calls its frame callback at most once
 * per interval, stopping leaves nothing queued, and a callback or the schedule's destruction can
 * end the series.
 */
#include "platform/ui/RedrawSchedule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/foundation/VirtualScheduler.h"

namespace cw::test {
namespace {

using std::chrono::milliseconds;

struct Rig {
  VirtualScheduler main;
  std::vector<MonoTime> frames;
};

TEST(RedrawSchedule, FramesComeOncePerMinimumIntervalWhileRunning) {
  struct Case {
    Duration interval;
    Duration run;
    std::size_t frames;
  };
  const Case cases[] = {
      {std::chrono::duration_cast<Duration>(std::chrono::duration<double>(1.0 / 60)), milliseconds(1000), 60},
      {std::chrono::duration_cast<Duration>(std::chrono::duration<double>(1.0 / 30)), milliseconds(1000), 30},
      {milliseconds(100), milliseconds(1000), 10},
      {milliseconds(250), milliseconds(1000), 4},
  };
  // At 100 ms over 1000 ms the frames land at 100, 200, up to 1000, giving 10; the first comes one
  // full interval after starting, and every gap is at least the interval.
  for (const Case& c : cases) {
    Rig rig;
    RedrawSchedule schedule(rig.main, c.interval, [&](MonoTime t) { rig.frames.push_back(t); });
    const MonoTime start = rig.main.now();
    schedule.setRunning(true);
    rig.main.advance(c.run);
    ASSERT_EQ(rig.frames.size(), c.frames) << c.interval.count();
    for (std::size_t i = 0; i < rig.frames.size(); ++i) {
      const MonoTime previous = i == 0 ? start : rig.frames[i - 1];
      EXPECT_GE(rig.frames[i] - previous, c.interval);
    }
  }
}

TEST(RedrawSchedule, APausedScheduleLeavesNoWorkBehind) {
  Rig rig;
  RedrawSchedule schedule(rig.main, milliseconds(100), [&](MonoTime t) { rig.frames.push_back(t); });
  schedule.setRunning(true);
  // Over 250 ms frames come at 100 and 200; stopping at 250 removes the one due at 300, so nothing
  // stays pending.
  rig.main.advance(milliseconds(250));
  schedule.setRunning(false);
  EXPECT_FALSE(schedule.isRunning());
  rig.main.advance(milliseconds(1000));
  EXPECT_EQ(rig.frames.size(), 2u);
  EXPECT_EQ(rig.main.pendingCount(), 0u);
  // Running again: one interval until the next frame; repeating a state changes nothing.
  schedule.setRunning(true);
  schedule.setRunning(true);
  rig.main.advance(milliseconds(99));
  EXPECT_EQ(rig.frames.size(), 2u);
  rig.main.advance(milliseconds(1));
  EXPECT_EQ(rig.frames.size(), 3u);
  EXPECT_EQ(schedule.frameCount(), 3u);
}

TEST(RedrawSchedule, AFrameMayStopTheScheduleAndAGoneScheduleRunsNothing) {
  Rig rig;
  {
    RedrawSchedule* self = nullptr;
    RedrawSchedule schedule(rig.main, milliseconds(10), [&](MonoTime t) {
      rig.frames.push_back(t);
      // self is set before setRunning, so it is valid whenever the callback runs; the third frame
      // stops the schedule from inside its own callback.
      if (rig.frames.size() == 3) self->setRunning(false);
    });
    self = &schedule;
    schedule.setRunning(true);
    rig.main.advance(milliseconds(100));
    EXPECT_EQ(rig.frames.size(), 3u);
    // Restarted just before destruction, leaving a timer queued; the advance afterwards must not
    // call into the destroyed schedule.
    schedule.setRunning(true);
  }
  rig.main.advance(milliseconds(100));  // destroyed while running
  EXPECT_EQ(rig.frames.size(), 3u);
}

}  // namespace
}  // namespace cw::test
