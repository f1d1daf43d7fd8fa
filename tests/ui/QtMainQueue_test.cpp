/*
 * Checks QtMainQueue's ordering rules. Posted work runs later, in posting order, on the main
 * thread. Delayed work runs by due time, never early, with ties in posting order. Cancelled items
 * never run, and destroying the queue drops what is pending. Results are gathered by spinning the
 * Qt event loop until the expected number of items has run.
 */
#include "platform/ui/QtMainQueue.h"

#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include "tests/ui/detail/QtTestSupport.h"

namespace cw {
namespace {

using namespace std::chrono_literals;
using test::spinUntil;

TEST(QtMainQueue, PostsRunLaterInPostingOrder) {
  QtMainQueue main;
  std::vector<int> ran;
  for (int i = 0; i < 5; ++i) main.post([&ran, i] { ran.push_back(i); });
  EXPECT_TRUE(ran.empty()) << "post never runs inside the call";
  ASSERT_TRUE(spinUntil([&] { return ran.size() == 5; }));
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(QtMainQueue, WorkPostedDuringWorkRunsAfterIt) {
  QtMainQueue main;
  std::vector<std::string> ran;
  main.post([&] {
    main.post([&] { ran.push_back("inner"); });
    ran.push_back("outer");
  });
  main.post([&] { ran.push_back("second"); });
  ASSERT_TRUE(spinUntil([&] { return ran.size() == 3; }));
  // The inner post goes behind "second", which was already queued when "outer" ran.
  EXPECT_EQ(ran, (std::vector<std::string>{"outer", "second", "inner"}));
}

TEST(QtMainQueue, PostsFromOtherThreadsRunOnTheMainThreadInEachThreadsOrder) {
  QtMainQueue main;
  constexpr int kThreads = 4, kPerThread = 500;
  // Only posted work touches this map, and that work runs on the main thread, so it needs no lock;
  // offMain counts any item that ran elsewhere.
  std::map<int, std::vector<int>> seen;  // main thread only
  std::atomic<int> offMain{0};
  int total = 0;
  QThread* mainThread = QThread::currentThread();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i)
        main.post([&, t, i] {
          if (QThread::currentThread() != mainThread) ++offMain;
          seen[t].push_back(i);
          ++total;
        });
    });
  for (auto& th : threads) th.join();
  ASSERT_TRUE(spinUntil([&] { return total == kThreads * kPerThread; }));
  EXPECT_EQ(offMain.load(), 0);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kPerThread));
    // Each thread's items must keep that thread's order; items from different threads may
    // interleave.
    for (int i = 0; i < kPerThread; ++i) ASSERT_EQ(seen[t][i], i) << "thread " << t;
  }
}

TEST(QtMainQueue, DelayedWorkRunsInDueOrderNeverEarly) {
  QtMainQueue main;
  struct Run {
    int id;
    Duration late;
  };
  std::vector<Run> ran;
  const std::vector<std::pair<int, Duration>> plan = {{1, 60ms}, {2, 20ms}, {3, 40ms}, {4, 1ms}};
  for (auto [id, delay] : plan) {
    MonoTime due = main.now() + delay;
    // Each item records how late it ran against its own due time, so a negative value means it ran
    // early.
    main.postAfter(delay, [&ran, &main, id = id, due] { ran.push_back({id, main.now() - due}); });
  }
  ASSERT_TRUE(spinUntil([&] { return ran.size() == plan.size(); }));
  std::vector<int> order;
  for (const auto& r : ran) {
    order.push_back(r.id);
    EXPECT_GE(r.late, Duration::zero()) << "item " << r.id << " ran before its time";
  }
  // Due at 1, 20, 40 and 60 ms, the items run as ids 4, 2, 3, 1.
  EXPECT_EQ(order, (std::vector<int>{4, 2, 3, 1}));
}

TEST(QtMainQueue, ItemsWithTheSameDelayRunInPostingOrder) {
  QtMainQueue main;
  std::vector<int> ran;
  for (int i = 0; i < 8; ++i) main.postAfter(15ms, [&ran, i] { ran.push_back(i); });
  ASSERT_TRUE(spinUntil([&] { return ran.size() == 8; }));
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(QtMainQueue, ZeroOrNegativeDelayRunsAfterWorkAlreadyPosted) {
  QtMainQueue main;
  std::vector<std::string> ran;
  main.post([&] { ran.push_back("posted"); });
  // A zero or negative delay counts as due now: it runs after the plain post already queued, and
  // in its own posting order.
  main.postAfter(Duration::zero(), [&] { ran.push_back("zero"); });
  main.postAfter(-5ms, [&] { ran.push_back("negative"); });
  ASSERT_TRUE(spinUntil([&] { return ran.size() == 3; }));
  EXPECT_EQ(ran, (std::vector<std::string>{"posted", "zero", "negative"}));
}

TEST(QtMainQueue, CancelledItemsNeverRunWhereverTheyAreCancelled) {
  QtMainQueue main;
  bool cancelledHere = false, cancelledElsewhere = false, kept = false, sentinel = false;
  auto here = main.postAfter(10ms, [&] { cancelledHere = true; });
  auto elsewhere = main.postAfter(10ms, [&] { cancelledElsewhere = true; });
  main.postAfter(10ms, [&] { kept = true; });
  here->cancel();
  std::thread([elsewhere] { elsewhere->cancel(); }).join();
  // Queued through schedule with zero delay and cancelled before the loop runs, so even work that
  // is already due is dropped.
  auto posted = std::make_shared<WorkItem>([&] { cancelledHere = true; });
  main.schedule(posted, Duration::zero());
  posted->cancel();
  // The sentinel is due after every 10 ms item, so once it runs, each of them has had its chance.
  main.postAfter(40ms, [&] { sentinel = true; });
  ASSERT_TRUE(spinUntil([&] { return sentinel; }));
  EXPECT_TRUE(kept);
  EXPECT_FALSE(cancelledHere);
  EXPECT_FALSE(cancelledElsewhere);
}

TEST(QtMainQueue, DelayedWorkScheduledFromAnotherThreadRunsOnTheMainThread) {
  QtMainQueue main;
  QThread* mainThread = QThread::currentThread();
  std::atomic<bool> onMain{false}, ran{false};
  MonoTime due;
  MonoTime ranAt;
  std::thread([&] {
    due = main.now() + 25ms;
    main.postAfter(25ms, [&] {
      onMain = QThread::currentThread() == mainThread;
      ranAt = main.now();
      ran = true;
    });
  }).join();
  ASSERT_TRUE(spinUntil([&] { return ran.load(); }));
  EXPECT_TRUE(onMain.load());
  EXPECT_GE(ranAt, due);
}

TEST(QtMainQueue, EarlierItemScheduledLaterStillRunsFirst) {
  QtMainQueue main;
  std::vector<int> ran;
  MonoTime laterDue = main.now() + 1s;
  MonoTime earlierRanAt{};
  main.postAfter(1s, [&] { ran.push_back(2); });
  main.postAfter(10ms, [&] {
    ran.push_back(1);
    earlierRanAt = main.now();
  });
  ASSERT_TRUE(spinUntil([&] { return ran.size() == 2; }));
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  // The 10 ms item arrives after a timer was set for the 1 s item. It must still run before that
  // later due time.
  EXPECT_LT(earlierRanAt, laterDue) << "the timer set for the later item held the earlier one back";
}

TEST(QtMainQueue, DueItemsRunWhileAnEarlierItemWaitsInANestedLoop) {
  QtMainQueue main;
  bool second = false;
  bool sawSecondInside = false;
  // The first item spins a nested event loop for up to 2 s; the second item, due at the same
  // moment, must run inside that loop.
  main.postAfter(5ms, [&] {
    // As a modal alert does.
    sawSecondInside = spinUntil([&] { return second; }, 2s);
  });
  main.postAfter(5ms, [&] { second = true; });
  ASSERT_TRUE(spinUntil([&] { return second; }));
  EXPECT_TRUE(sawSecondInside);
}

TEST(QtMainQueue, NowIsTheMonotonicClock) {
  QtMainQueue main;
  SteadyClock steady;
  MonoTime a = main.now();
  MonoTime s = steady.now();
  MonoTime b = main.now();
  // a ≤ s ≤ b shows that main.now() reads the same clock as SteadyClock.
  EXPECT_LE(a, s);
  EXPECT_LE(s, b);
}

TEST(QtMainQueue, DestroyingTheQueueDropsWorkNotYetRun) {
  bool ran = false;
  {
    QtMainQueue main;
    main.post([&] { ran = true; });
    main.postAfter(5ms, [&] { ran = true; });
  }
  // 30 ms is long enough for both the plain post and the 5 ms item to have run, had the queue kept
  // them.
  test::spinFor(30ms);
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace cw
