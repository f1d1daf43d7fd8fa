/*
 * Checks a timer that repeats on a scheduler. Its ticks fall on multiples of the interval, counted
 * from construction. Invalidating or destroying the timer ends the ticks, and a tick may destroy
 * its own timer. A late tick runs once and then rejoins the grid. VirtualScheduler moves time
 * forward and runs due work as it goes. ManualScheduler lets the test jump the clock past several
 * due times before anything runs.
 */
#include "app/capture/detail/RepeatingTimer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/foundation/VirtualScheduler.h"

namespace cw::test {
namespace {

using std::chrono::milliseconds;

// Seconds on the scheduler's clock since start. The tick lambdas record this, so the expected
// times can be written as 0.1, 0.2 and 0.3.
double since(const VirtualScheduler& s, MonoTime start) { return toSeconds(s.now() - start); }

TEST(RepeatingTimer, TicksOnTheIntervalGridUntilInvalidated) {
  VirtualScheduler main;
  MonoTime start = main.now();
  std::vector<double> ticks;
  detail::RepeatingTimer timer(main, milliseconds(100), [&] { ticks.push_back(since(main, start)); });
  EXPECT_TRUE(ticks.empty()) << "the first tick comes one interval later";
  // Advancing 350 ms passes the 100, 200 and 300 ms marks but not 400, so there are exactly three
  // ticks.
  main.advance(milliseconds(350));
  EXPECT_EQ(ticks, (std::vector<double>{0.1, 0.2, 0.3}));
  timer.invalidate();
  EXPECT_FALSE(timer.isValid());
  main.advance(milliseconds(500));
  EXPECT_EQ(ticks.size(), 3u);
}

TEST(RepeatingTimer, DestructionStopsIt) {
  VirtualScheduler main;
  int ticks = 0;
  {
    detail::RepeatingTimer timer(main, milliseconds(100), [&] { ++ticks; });
    main.advance(milliseconds(100));
  }
  main.advance(milliseconds(1000));
  EXPECT_EQ(ticks, 1);
}

TEST(RepeatingTimer, ATickMayDestroyItsOwnTimer) {
  VirtualScheduler main;
  int ticks = 0;
  std::unique_ptr<detail::RepeatingTimer> timer;
  timer = std::make_unique<detail::RepeatingTimer>(main, milliseconds(100), [&] {
    // Resetting the pointer inside the callback destroys the timer during its own tick. Over ten
    // intervals the count stays at 2, so no further tick was left scheduled.
    if (++ticks == 2) timer.reset();
  });
  main.advance(milliseconds(1000));
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(timer, nullptr);
}

// A scheduler whose clock only the test moves, so that a tick can run late.
class ManualScheduler final : public Scheduler {
 public:
  MonoTime time{};
  std::vector<std::pair<MonoTime, std::shared_ptr<WorkItem>>> items;
  void post(std::function<void()> work) override { schedule(std::make_shared<WorkItem>(std::move(work)), {}); }
  void schedule(std::shared_ptr<WorkItem> item, Duration delay) override { items.emplace_back(time + delay, item); }
  MonoTime now() const override { return time; }
  // Runs, once, each item due by now.
  void runDue() {
    // Moving the list out first means work that reschedules during perform() appends to the
    // emptied items, not to the list being walked. Such new work waits for the next runDue.
    auto due = std::move(items);
    items.clear();
    for (auto& [at, item] : due) {
      if (at <= time)
        item->perform();
      else
        items.emplace_back(at, item);
    }
  }
};

TEST(RepeatingTimer, ALateTickSkipsWhatItMissed) {
  ManualScheduler main;
  MonoTime start = main.now();
  int ticks = 0;
  detail::RepeatingTimer timer(main, milliseconds(100), [&] { ++ticks; });
  main.time = start + milliseconds(350);  // a busy main thread
  main.runDue();
  // At 350 ms the 100 ms item is the only one queued. It runs once, and its next tick is queued at
  // 400 ms, the next multiple of 100 after now, not at 200.
  EXPECT_EQ(ticks, 1) << "one late tick, not three";
  ASSERT_EQ(main.items.size(), 1u);
  EXPECT_EQ(main.items[0].first, start + milliseconds(400)) << "back on the grid";
}

}  // namespace
}  // namespace cw::test
