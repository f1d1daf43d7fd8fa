/*
 * Tests for frame pacing. Deadline k is computed from the first tick and the interval, not by
 * adding rounded intervals. After a late wakeup the timer skips to the next deadline still ahead.
 * The timerfd timer runs its handler on its own thread and stops ticking once cancel returns.
 */
#include "platform/vcam/FrameTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/media/PixelBuffer.h"
#include "platform/vcam/HostClock.h"

namespace cw::test {
namespace {

using vcam::Fraction;

TEST(FrameTimer, DeadlinesAreExactMultiplesOfTheIntervalFromTheFirst) {
  const Fraction thirtieth{1, 30};
  struct Case {
    std::uint64_t k;
    std::int64_t deadline;
  };
  // Each deadline is first + k x 1/30 s, computed exactly. k = 3 lands on exactly 100,000,000 ns,
  // and k = 108,000 (an hour) on 3.6e12 ns, with no drift from the rounded 33,333,333.
  const Case cases[] = {{0, 1000}, {1, 1000 + 33'333'333}, {2, 1000 + 66'666'666}, {3, 1000 + 100'000'000},
                        {30, 1000 + 1'000'000'000}, {108'000, 1000 + 3'600'000'000'000}};
  for (const auto& c : cases) EXPECT_EQ(vcam::tickDeadline(1000, thirtieth, c.k), c.deadline) << c.k;
  EXPECT_EQ(vcam::nanosecondsOf(1, 30), 33'333'333);
  // A zero denominator or a negative numerator yields 0.
  EXPECT_EQ(vcam::nanosecondsOf(1, 0), 0);
  EXPECT_EQ(vcam::nanosecondsOf(-1, 30), 0);
}

TEST(FrameTimer, ALateTickIsNotMadeUpByABurst) {
  const Fraction thirtieth{1, 30};
  // Woken 100 ms late after tick 0: the next tick is the first deadline still ahead.
  EXPECT_EQ(vcam::nextTickAfter(0, thirtieth, 100'000'001, 1), 4u);
  EXPECT_EQ(vcam::nextTickAfter(0, thirtieth, 33'333'332, 1), 1u);
  EXPECT_EQ(vcam::nextTickAfter(0, thirtieth, 33'333'333, 1), 2u);
  // The result is never below the last argument, which decides both a time before the start and a
  // zero interval.
  EXPECT_EQ(vcam::nextTickAfter(0, thirtieth, -5, 1), 1u);
  EXPECT_EQ(vcam::nextTickAfter(0, {0, 30}, 100, 7), 7u);
}

TEST(FrameTimer, TheTimerfdTimerTicksOnItsOwnThreadUntilCancelled) {
  vcam::TimerfdFrameTimerFactory factory;
  auto timer = factory.make("com.cuewright.frameTimer");
  std::atomic<int> ticks{0};
  std::atomic<bool> otherThread{true};
  const auto caller = std::this_thread::get_id();
  // Ticks every 10 ms.
  timer->start(hostTimeNow(), {1, 100}, [&] {
    if (std::this_thread::get_id() == caller) otherThread = false;
    ++ticks;
  });
  // Waits up to 5 s for three ticks.
  for (int i = 0; i < 500 && ticks.load() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  timer->cancel();
  const int atCancel = ticks.load();
  EXPECT_GE(atCancel, 3);
  EXPECT_TRUE(otherThread.load());
  // Five intervals pass with no tick, to check that cancel stopped the timer.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ticks.load(), atCancel) << "no tick after cancel returned";
}

}  // namespace
}  // namespace cw::test
