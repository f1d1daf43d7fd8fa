#include "platform/net/SocketPoller.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/foundation/SerialQueue.h"

namespace cw::test {
namespace {

using std::chrono::milliseconds;

class CountingTarget final : public PollTarget {
 public:
  void handlePollEvents(std::uint32_t events) override {
    lastEvents = events;
    ++count;
  }
  std::atomic<int> count{0};
  std::atomic<std::uint32_t> lastEvents{0};
};

class SocketPollerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::pipe(fds), 0);
    poller = SocketPoller::create(queue);
    ASSERT_TRUE(poller);
    token = poller->add(fds[0], target);
    ASSERT_NE(token, 0u);
  }
  void TearDown() override {
    poller->stop();
    ::close(fds[0]);
    ::close(fds[1]);
  }
  // Lets the poll thread and the queue catch up: long enough for an event that should not come
  // to show up on an idle machine.
  void settle() {
    std::this_thread::sleep_for(milliseconds(30));
    queue.sync();
  }
  // Until `t` has had `n` reports (a loaded machine may take far longer than settle), then
  // settles, so a report too many is seen too.
  void settleAt(const CountingTarget& t, int n) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (t.count < n && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(milliseconds(5));
      queue.sync();
    }
    settle();
  }
  void writeByte() { ASSERT_EQ(::write(fds[1], "x", 1), 1); }

  SerialQueue queue{"com.cuewright.remote"};
  std::shared_ptr<SocketPoller> poller;
  std::shared_ptr<CountingTarget> target = std::make_shared<CountingTarget>();
  int fds[2];
  std::uint64_t token = 0;
};

TEST_F(SocketPollerTest, AnArmedSocketReportsOnceUntilArmedAgain) {
  writeByte();
  settle();
  EXPECT_EQ(target->count, 0) << "registered without interest";

  poller->arm(token, fds[0], true, false);
  settleAt(*target, 1);
  EXPECT_EQ(target->count, 1);
  EXPECT_TRUE(target->lastEvents & SocketPoller::kReadable);
  writeByte();
  settle();
  EXPECT_EQ(target->count, 1) << "one-shot: silent until armed again";

  poller->arm(token, fds[0], true, false);
  settleAt(*target, 2);
  EXPECT_EQ(target->count, 2);
}

TEST_F(SocketPollerTest, NothingIsReportedAfterRemoveOrStopOrForATargetThatIsGone) {
  poller->remove(token, fds[0]);
  poller->arm(token, fds[0], true, false);
  writeByte();
  settle();
  EXPECT_EQ(target->count, 0);

  auto other = std::make_shared<CountingTarget>();
  const std::uint64_t second = poller->add(fds[0], other);
  EXPECT_NE(second, token) << "tokens are never reused";
  other.reset();
  poller->arm(second, fds[0], true, false);
  settle();  // the event finds no target and is dropped

  auto third = std::make_shared<CountingTarget>();
  poller->remove(second, fds[0]);
  const std::uint64_t again = poller->add(fds[0], third);
  poller->stop();
  poller->arm(again, fds[0], true, false);
  settle();
  EXPECT_EQ(third->count, 0);
}

}  // namespace
}  // namespace cw::test
