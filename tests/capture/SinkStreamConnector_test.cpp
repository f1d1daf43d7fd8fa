/*
 * Tests the connector between a virtual-camera channel and the main queue. observeExternalStream
 * registers one handler per notification name with the fake channel. Delivering a notification
 * sets or clears the streaming flag at once and posts the matching callback to the main queue, so
 * the flag is already current when the callback runs. Callbacks may be null or replaced later
 * without new registrations, and a delivery after the connector is destroyed runs nothing.
 */
#include "app/capture/SinkStreamConnector.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/foundation/VirtualScheduler.h"
#include "tests/capture/detail/CaptureFakes.h"

namespace cw::test {
namespace {

class SinkConnector : public ::testing::Test {
 protected:
  VirtualScheduler main;
  FakeVirtualCameraChannel channel;
  SinkStreamConnector sink{main, channel};
};

TEST_F(SinkConnector, NotificationNames) {
  EXPECT_STREQ(kStreamStartedName, "com.cuewright.streamStarted");
  EXPECT_STREQ(kStreamStoppedName, "com.cuewright.streamStopped");
}

TEST_F(SinkConnector, NothingIsObservedBeforeTheCallbacksAreHandedOver) {
  EXPECT_TRUE(channel.handlers.empty());
  EXPECT_FALSE(sink.isExternalAppStreaming());
}

TEST_F(SinkConnector, StartedSetsTheFlagBeforeItsCallbackRunsOnTheMainQueue) {
  std::vector<std::string> events;
  sink.observeExternalStream([&] { events.push_back(sink.isExternalAppStreaming() ? "started:on" : "started:off"); },
                             [&] { events.push_back(sink.isExternalAppStreaming() ? "stopped:on" : "stopped:off"); });
  ASSERT_EQ(channel.handlers.count(kStreamStartedName), 1u);
  ASSERT_EQ(channel.handlers.count(kStreamStoppedName), 1u);

  channel.deliver(kStreamStartedName);
  EXPECT_TRUE(sink.isExternalAppStreaming());
  EXPECT_TRUE(events.empty()) << "the callback is posted, not run within the notification";
  // Running the queue before the stop arrives lets the started callback observe the flag still on.
  main.runUntilIdle();
  channel.deliver(kStreamStoppedName);
  EXPECT_FALSE(sink.isExternalAppStreaming());
  main.runUntilIdle();
  EXPECT_EQ(events, (std::vector<std::string>{"started:on", "stopped:off"}));
}

TEST_F(SinkConnector, StoppedClearsTheFlagWithoutCallbacks) {
  sink.observeExternalStream(nullptr, nullptr);
  channel.deliver(kStreamStartedName);
  EXPECT_TRUE(sink.isExternalAppStreaming());
  channel.deliver(kStreamStoppedName);
  EXPECT_FALSE(sink.isExternalAppStreaming());
  // runUntilIdle returns the number of tasks it ran, and zero shows that null callbacks post
  // nothing.
  EXPECT_EQ(main.runUntilIdle(), 0u);
}

TEST_F(SinkConnector, LaterCallbacksReplaceEarlierOnesAndRegisterNothingNew) {
  int first = 0;
  int second = 0;
  sink.observeExternalStream([&] { ++first; }, [] {});
  sink.observeExternalStream([&] { ++second; }, [] {});
  // Still two handlers, one per name: the second call only swaps the callbacks.
  EXPECT_EQ(channel.handlers.size(), 2u);
  channel.deliver(kStreamStartedName);
  main.runUntilIdle();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1) << "one run per notification";
}

TEST_F(SinkConnector, ConnectAsksTheChannel) {
  sink.connect();
  sink.connect();
  EXPECT_EQ(channel.connects, 2);
}

// Destroys the connector while the channel lives on, then delivers; the callback never runs.
TEST(SinkLifetime, ANotificationAfterTheConnectorIsGoneDoesNothing) {
  VirtualScheduler main;
  FakeVirtualCameraChannel channel;
  bool ran = false;
  {
    SinkStreamConnector sink(main, channel);
    sink.observeExternalStream([&] { ran = true; }, [] {});
  }
  channel.deliver(kStreamStartedName);
  main.runUntilIdle();
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace cw::test
