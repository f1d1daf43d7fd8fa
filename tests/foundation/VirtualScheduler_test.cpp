/*
 * Checks a scheduler that holds posted work until the test calls runUntilIdle, advance or
 * advanceTo, and that also serves as the Clock whose now() those calls move. Items run in due-time
 * order, and items with the same due time run in posting order. Cancelled handles are skipped.
 * Work posted from running work joins the same drive. Delays and advances too large for the time
 * type saturate instead of wrapping.
 */
#include "platform/foundation/VirtualScheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cw::test {
namespace {

using std::chrono::milliseconds;

TEST(VirtualScheduler, NothingRunsUntilTheTestDrivesIt) {
  VirtualScheduler main;
  int ran = 0;
  // Neither post nor postAfter runs anything by itself, so the pending count holds both items
  // until a drive.
  main.post([&] { ++ran; });
  main.postAfter(milliseconds(1), [&] { ++ran; });
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(main.pendingCount(), 2u);
}

// A plain post and delays of zero or less all fall due at the current time, so they share the
// first slot in posting order. The two 10 ms items then follow in posting order, and the 30 ms
// item comes last.
TEST(VirtualScheduler, RunsByDueTimeThenPostingOrder) {
  VirtualScheduler main;
  std::vector<std::string> order;
  main.postAfter(milliseconds(30), [&] { order.push_back("30ms"); });
  main.postAfter(milliseconds(10), [&] { order.push_back("10ms a"); });
  main.post([&] { order.push_back("post 1"); });
  main.postAfter(milliseconds(10), [&] { order.push_back("10ms b"); });
  main.postAfter(Duration::zero(), [&] { order.push_back("zero delay"); });
  main.postAfter(milliseconds(-5), [&] { order.push_back("negative delay"); });
  main.post([&] { order.push_back("post 2"); });

  // A single 50 ms advance covers every due time, so it drains the whole queue.
  main.advance(milliseconds(50));

  EXPECT_EQ(order, (std::vector<std::string>{"post 1", "zero delay", "negative delay", "post 2", "10ms a", "10ms b",
                                             "30ms"}));
}

TEST(VirtualScheduler, AdvanceRunsEachItemAtItsOwnTime) {
  VirtualScheduler main;
  const MonoTime start = main.now();
  std::vector<Duration> seen;
  // Each callback records now() minus start, which shows the clock stands at the item's own due
  // time when it runs, not at the end of the advance.
  for (int ms : {25, 5, 15}) main.postAfter(milliseconds(ms), [&] { seen.push_back(main.now() - start); });

  // The first 20 ms reaches the 5 and 15 ms items but not the 25 ms one, and now() ends exactly at
  // the target even though no item fell due there.
  main.advance(milliseconds(20));
  EXPECT_EQ(seen, (std::vector<Duration>{milliseconds(5), milliseconds(15)}));
  EXPECT_EQ(main.now(), start + milliseconds(20));

  main.advance(milliseconds(20));
  EXPECT_EQ(seen, (std::vector<Duration>{milliseconds(5), milliseconds(15), milliseconds(25)}));
  EXPECT_EQ(main.now(), start + milliseconds(40));
  EXPECT_EQ(main.pendingCount(), 0u);
}

TEST(VirtualScheduler, AdvanceToAnEarlierTimeDoesNotGoBack) {
  VirtualScheduler main;
  const MonoTime start = main.now();
  // advanceTo with a time in the past leaves now() at its current value, so virtual time only
  // moves forward.
  main.advanceTo(start - milliseconds(10));
  EXPECT_EQ(main.now(), start);
}

TEST(VirtualScheduler, RunUntilIdleRunsWhatIsDueWithoutMovingTime) {
  VirtualScheduler main;
  const MonoTime start = main.now();
  int now = 0;
  int later = 0;
  main.post([&] { ++now; });
  main.postAfter(milliseconds(1), [&] { ++later; });
  // runUntilIdle returns the number of items it ran. Time does not move, so the 1 ms item is not
  // due and only one item runs.
  EXPECT_EQ(main.runUntilIdle(), 1u);
  EXPECT_EQ(now, 1);
  EXPECT_EQ(later, 0);
  EXPECT_EQ(main.now(), start);
  EXPECT_EQ(main.pendingCount(), 1u);
}

TEST(VirtualScheduler, CancelledItemsNeverRun) {
  VirtualScheduler main;
  int ran = 0;
  auto a = main.postAfter(milliseconds(10), [&] { ran += 1; });
  auto b = main.postAfter(milliseconds(10), [&] { ran += 10; });
  auto c = main.postAfter(milliseconds(20), [&] { ran += 100; });
  a->cancel();
  // This item is due at 15 ms, before c at 20 ms, so c is cancelled while it is already queued and
  // still never runs. Only b adds its 10.
  main.postAfter(milliseconds(15), [&] { c->cancel(); });  // cancelled by earlier work
  main.advance(milliseconds(30));
  EXPECT_EQ(ran, 10);
  EXPECT_TRUE(a->isCancelled());
  EXPECT_FALSE(b->isCancelled());
  // Cancelled items are no longer counted as pending, as the final 0 shows.
  EXPECT_EQ(main.pendingCount(), 0u);
}

TEST(VirtualScheduler, WorkPostedWhileRunningRunsInTheSameDrive) {
  VirtualScheduler main;
  const MonoTime start = main.now();
  std::vector<std::string> order;
  main.post([&] {
    order.push_back("first");
    main.post([&] { order.push_back("posted by first"); });
  });
  main.post([&] { order.push_back("second"); });
  // The count of 3 includes the item posted from inside first. It queues behind second, which was
  // posted earlier.
  EXPECT_EQ(main.runUntilIdle(), 3u);
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "posted by first"}));

  // Delayed work scheduled from running work counts from the moment it was scheduled.
  std::vector<Duration> at;
  main.postAfter(milliseconds(10), [&] {
    at.push_back(main.now() - start);
    // Posted at 10 ms from inside the running item, these fall due at 15 and 60 ms. The 20 ms
    // advance reaches the first and leaves the 60 ms one pending.
    main.postAfter(milliseconds(5), [&] { at.push_back(main.now() - start); });
    main.postAfter(milliseconds(50), [&] { at.push_back(main.now() - start); });
  });
  main.advance(milliseconds(20));
  EXPECT_EQ(at, (std::vector<Duration>{milliseconds(10), milliseconds(15)}));
  EXPECT_EQ(main.pendingCount(), 1u);
}

TEST(VirtualScheduler, FarOffDelaysSaturateInsteadOfOverflowing) {
  VirtualScheduler main;
  int ran = 0;
  // Both of these delays would overflow now() plus delay. Each must still land at a due time that
  // a year's advance does not reach.
  main.postAfter(Duration::max(), [&] { ++ran; });
  main.postAfter(durationFromSeconds(1e30), [&] { ++ran; });
  main.advance(std::chrono::hours(24 * 365));
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(main.pendingCount(), 2u);
}

TEST(VirtualScheduler, ServesAsTheClock) {
  VirtualScheduler main;
  // Through the Clock base reference, now() reads the same virtual time that the scheduler
  // advances.
  const Clock& clock = main;
  const MonoTime start = clock.now();
  main.advance(milliseconds(1500));
  EXPECT_EQ(clock.now() - start, milliseconds(1500));
  // toSeconds turns the 1500 ms difference into exactly 1.5.
  EXPECT_EQ(toSeconds(clock.now() - start), 1.5);
}

}  // namespace
}  // namespace cw::test

namespace cw {
namespace {
// Advancing by Duration::max() clamps now() at MonoTime::max() instead of wrapping, and the item
// due 24 hours out still runs along the way.
TEST(VirtualSchedulerLimits, AdvancingByTheLongestDurationDoesNotOverflow) {
  VirtualScheduler main;
  bool ran = false;
  main.postAfter(std::chrono::hours(24), [&] { ran = true; });
  main.advance(Duration::max());
  EXPECT_TRUE(ran);
  EXPECT_EQ(main.now(), MonoTime::max());
}
}  // namespace
}  // namespace cw
