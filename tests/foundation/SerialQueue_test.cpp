/*
 * Drives SerialQueue through its public calls. post and postAfter add work, and sync blocks until
 * the work posted before it has run. postAfter returns a handle whose cancel() keeps the work from
 * running, and destroying the queue lets the running item finish while it drops pending work. Each
 * test builds its own queue. Most tests read plain variables written on the queue's thread only
 * after sync() or a promise, which orders those writes before the read. Shared markers, watched
 * through weak_ptrs, show that dropped work has been released.
 */
#include "platform/foundation/SerialQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace cw::test {
namespace {

using std::chrono::milliseconds;

// Generous bound for waits on real threads; the tests never approach it when healthy.
constexpr auto kPatience = std::chrono::seconds(10);

// isCurrent is expected false on the test thread and true inside every item, which shows that the
// items run on a thread of the queue's own.
TEST(SerialQueue, RunsWorkInPostingOrderOnItsOwnThread) {
  SerialQueue queue("com.cuewright.test");
  EXPECT_EQ(queue.label(), "com.cuewright.test");
  EXPECT_FALSE(queue.isCurrent());
  std::vector<int> order;
  std::atomic<bool> allOnQueue{true};
  // A thousand items give a reordering or overlapping queue room to show itself. `order` is a
  // plain vector because only the queue's thread writes to it before sync().
  for (int i = 0; i < 1000; ++i)
    queue.post([&, i] {
      if (!queue.isCurrent()) allOnQueue = false;
      order.push_back(i);
    });
  queue.sync();
  ASSERT_EQ(order.size(), 1000u);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
  EXPECT_TRUE(allOnQueue);
}

// Four threads post 250 items each, 1000 in all. `inside` counts the items that are running at
// once, so a maxInside above 1 would mean two items overlapped.
TEST(SerialQueue, WorkFromManyThreadsRunsOneItemAtATime) {
  SerialQueue queue("com.cuewright.test");
  int inside = 0;
  int maxInside = 0;
  int total = 0;
  std::vector<std::thread> posters;
  for (int t = 0; t < 4; ++t)
    posters.emplace_back([&] {
      for (int i = 0; i < 250; ++i)
        queue.post([&] {
          maxInside = std::max(maxInside, ++inside);
          ++total;
          --inside;
        });
    });
  for (auto& p : posters) p.join();
  queue.sync();
  EXPECT_EQ(total, 1000);
  EXPECT_EQ(maxInside, 1);
}

// The items are posted as 40 ms, then 20 ms, then immediate. The expected run order 0, 20, 40
// shows that the due time decides, not the posting order.
TEST(SerialQueue, DelayedWorkRunsAtOrAfterItsTimeInDueOrder) {
  SerialQueue queue("com.cuewright.test");
  std::mutex mutex;
  std::vector<int> order;
  std::promise<void> done;
  const auto start = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration firstAt{};
  queue.postAfter(milliseconds(40), [&] {
    std::lock_guard lock(mutex);
    order.push_back(40);
    done.set_value();
  });
  queue.postAfter(milliseconds(20), [&] {
    std::lock_guard lock(mutex);
    firstAt = std::chrono::steady_clock::now() - start;
    order.push_back(20);
  });
  queue.post([&] {
    std::lock_guard lock(mutex);
    order.push_back(0);
  });
  // The test waits on the last-due item's promise rather than on sync(). The mutex orders the
  // queue's writes before the reads below.
  ASSERT_EQ(done.get_future().wait_for(kPatience), std::future_status::ready);
  std::lock_guard lock(mutex);
  EXPECT_EQ(order, (std::vector<int>{0, 20, 40}));
  // firstAt is measured from a start taken before posting, so it can be no less than the 20 ms
  // delay.
  EXPECT_GE(firstAt, milliseconds(20));
}

TEST(SerialQueue, SyncWaitsForEverythingPostedBeforeIt) {
  SerialQueue queue("com.cuewright.test");
  int count = 0;
  for (int i = 0; i < 100; ++i)
    queue.post([&] {
      std::this_thread::yield();
      ++count;
    });
  queue.sync();
  EXPECT_EQ(count, 100);  // plain int: sync() orders the queue's writes before this read
}

// The first item blocks the queue's thread until release is set, so both cancels land before
// either delayed item could start, even the zero-delay one.
TEST(SerialQueue, CancelledWorkNeverRuns) {
  SerialQueue queue("com.cuewright.test");
  std::promise<void> release;
  auto released = release.get_future().share();
  bool ranCancelled = false;
  bool ranOther = false;
  queue.post([released] { released.wait(); });  // holds the queue while we cancel
  auto cancelled = queue.postAfter(Duration::zero(), [&] { ranCancelled = true; });
  auto delayed = queue.postAfter(milliseconds(5), [&] { ranCancelled = true; });
  queue.post([&] { ranOther = true; });
  cancelled->cancel();
  delayed->cancel();
  release.set_value();
  queue.sync();
  // This 10 ms item is due later than the cancelled 5 ms one. When it has run, the cancelled
  // item's time has passed without it running.
  std::promise<void> afterDelay;
  queue.postAfter(milliseconds(10), [&] { afterDelay.set_value(); });
  ASSERT_EQ(afterDelay.get_future().wait_for(kPatience), std::future_status::ready);
  EXPECT_FALSE(ranCancelled);
  EXPECT_TRUE(ranOther);
}

TEST(SerialQueue, DestructionFinishesTheRunningItemAndDropsPendingWork) {
  auto queue = std::make_unique<SerialQueue>("com.cuewright.test");
  std::promise<void> started;
  std::atomic<bool> finished{false};
  std::atomic<int> pendingRan{0};
  auto marker = std::make_shared<int>(0);
  std::weak_ptr<int> pendingAlive = marker;
  queue->post([&] {
    started.set_value();
    std::this_thread::sleep_for(milliseconds(20));
    finished = true;
  });
  ASSERT_EQ(started.get_future().wait_for(kPatience), std::future_status::ready);
  // The hour-long delays keep these items pending. Each one holds a copy of marker, so
  // pendingAlive expires only once every copy is destroyed.
  for (int i = 0; i < 5; ++i) queue->postAfter(std::chrono::hours(1), [&pendingRan, marker] { ++pendingRan; });
  // After this, only the queued work holds the marker.
  marker.reset();

  queue.reset();  // must neither wait for the hour nor cut the running item short

  // finished being true shows that destruction waited out the 20 ms item.
  EXPECT_TRUE(finished);
  EXPECT_EQ(pendingRan, 0);
  EXPECT_TRUE(pendingAlive.expired());  // the dropped work has been released
}

TEST(SerialQueue, CanBeDestroyedFromItsOwnWork) {
  // The owner of a queue may be released by a block running on it.
  auto queue = std::make_unique<SerialQueue>("com.cuewright.test");
  std::atomic<int> pendingRan{0};
  auto marker = std::make_shared<int>(0);
  std::weak_ptr<int> pendingAlive = marker;
  std::promise<void> go;
  auto goFuture = go.get_future().share();
  std::promise<void> destroyed;
  // A raw pointer is used for posting because `queue` is reset from inside the work.
  SerialQueue* raw = queue.get();
  // goFuture keeps this item from resetting the queue until the five posts below are queued, so
  // they are still pending at destruction.
  raw->post([goFuture, &queue, &destroyed] {
    goFuture.wait();
    queue.reset();
    destroyed.set_value();
  });
  for (int i = 0; i < 5; ++i) raw->post([&pendingRan, marker] { ++pendingRan; });
  marker.reset();
  go.set_value();
  ASSERT_EQ(destroyed.get_future().wait_for(kPatience), std::future_status::ready);

  // The detached thread releases the dropped work as it unwinds.
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  // The release happens on another thread after destroyed is set, so the test polls until a
  // deadline instead of checking once.
  while (!pendingAlive.expired() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(milliseconds(1));
  EXPECT_TRUE(pendingAlive.expired());
  EXPECT_EQ(pendingRan, 0);
}

// Only the order of two reads is checked; equal values pass.
TEST(SerialQueue, NowIsMonotonic) {
  SerialQueue queue("com.cuewright.test");
  MonoTime a = queue.now();
  MonoTime b = queue.now();
  EXPECT_LE(a, b);
}

}  // namespace
}  // namespace cw::test
