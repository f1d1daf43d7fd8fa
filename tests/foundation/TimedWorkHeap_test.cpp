/*
 * Checks TimedWorkHeap's ordering. push files an item as due at start plus delay, popDue removes
 * the earliest entry due at or before a limit, and nextDue peeks at that time. Equal due times
 * come out in push order, and a negative delay counts as due at the start. Each item appends its
 * name to a RunLog, so the run order can be compared.
 */
#include "platform/foundation/TimedWorkHeap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cw::test {
namespace {

using std::chrono::milliseconds;

// A fixed start makes every due time exact and independent of the real clock.
const MonoTime kStart{std::chrono::hours(1000)};

// Each item captures `this`, so the RunLog must outlive every item that gets performed.
struct RunLog {
  std::vector<std::string> ran;
  std::shared_ptr<WorkItem> item(std::string name) {
    return std::make_shared<WorkItem>([this, name] { ran.push_back(name); });
  }
};

// Pops and performs entries until nothing is due by the limit.
void drain(TimedWorkHeap& heap, MonoTime limit) {
  while (auto e = heap.popDue(limit)) e->item->perform();
}

TEST(TimedWorkHeap, EarliestFirstThenInTheOrderPushed) {
  TimedWorkHeap heap;
  RunLog r;
  heap.push(r.item("30ms"), kStart, milliseconds(30));
  heap.push(r.item("10ms a"), kStart, milliseconds(10));
  heap.push(r.item("zero"), kStart, Duration::zero());
  heap.push(r.item("10ms b"), kStart, milliseconds(10));
  heap.push(r.item("negative"), kStart, milliseconds(-5));  // due now, after "zero"
  EXPECT_EQ(heap.size(), 5u);
  drain(heap, kStart + milliseconds(30));
  // "zero" and "negative" are both due at kStart and keep their push order. "10ms a" precedes
  // "10ms b" the same way, and "30ms", due exactly at the limit, is still taken.
  EXPECT_EQ(r.ran, (std::vector<std::string>{"zero", "negative", "10ms a", "10ms b", "30ms"}));
  EXPECT_TRUE(heap.empty());
}

TEST(TimedWorkHeap, TakesOutOnlyWhatIsDueByTheLimit) {
  TimedWorkHeap heap;
  RunLog r;
  EXPECT_EQ(heap.nextDue(), std::nullopt);
  EXPECT_EQ(heap.popDue(MonoTime::max()), std::nullopt);
  heap.push(r.item("a"), kStart, milliseconds(10));
  heap.push(r.item("b"), kStart, milliseconds(20));
  EXPECT_EQ(heap.nextDue(), kStart + milliseconds(10));
  EXPECT_EQ(heap.popDue(kStart + milliseconds(9)), std::nullopt);
  auto e = heap.popDue(kStart + milliseconds(10));  // due exactly at the limit
  ASSERT_TRUE(e);
  EXPECT_EQ(e->due, kStart + milliseconds(10));
  EXPECT_EQ(heap.nextDue(), kStart + milliseconds(20));
  EXPECT_EQ(heap.size(), 1u);
}

// push returns true only when the new item becomes the front. An equal due time pushed later does
// not displace the earlier one.
TEST(TimedWorkHeap, PushTellsWhetherTheItemIsNowTheEarliest) {
  TimedWorkHeap heap;
  RunLog r;
  EXPECT_TRUE(heap.push(r.item("first"), kStart, milliseconds(20)));
  EXPECT_FALSE(heap.push(r.item("later"), kStart, milliseconds(30)));
  EXPECT_FALSE(heap.push(r.item("same time"), kStart, milliseconds(20))) << "pushed after an equal one";
  EXPECT_TRUE(heap.push(r.item("sooner"), kStart, milliseconds(5)));
}

// kStart plus Duration::max would overflow, yet nextDue is expected to be MonoTime::max, so the
// sum saturates. A year on it is still not due, while a limit of MonoTime::max releases it.
TEST(TimedWorkHeap, AFarOffDelaySaturatesAtTheClocksEnd) {
  TimedWorkHeap heap;
  RunLog r;
  heap.push(r.item("far"), kStart, Duration::max());
  EXPECT_EQ(heap.nextDue(), MonoTime::max());
  EXPECT_EQ(heap.popDue(kStart + std::chrono::hours(24 * 365)), std::nullopt);
  drain(heap, MonoTime::max());
  EXPECT_EQ(r.ran, (std::vector<std::string>{"far"}));
}

}  // namespace
}  // namespace cw::test
