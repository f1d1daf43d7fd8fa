/*
 * Tests SinkStreamConnector, which looks for the cuewright Camera device through a system object,
 * starts its Input stream and hands memfd-backed frames to that stream's buffer queue, all as
 * tasks on a separate connection scheduler. Stream start and stop notifications from the channel
 * flip a flag at once and post the caller's callbacks to the main scheduler. The fixture wires one
 * connector over two VirtualSchedulers, a fake channel and a fake system object. Tests drive time
 * with runUntilIdle and advance, then read the connector's counters and its SinkStream log lines.
 */
#include "app/capture/virtualcamera/SinkStreamConnector.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/VirtualScheduler.h"
#include "platform/vcam/HostClock.h"
#include "tests/capture/detail/CaptureFakes.h"
#include "tests/capture/detail/FakeSystemObject.h"

namespace cw::test {
namespace {

using namespace std::chrono_literals;

PixelBufferRef memfdFrame() {
  // Static, so every call returns the same buffer; the hand-off test relies on this to check that
  // the enqueued frame is this very object, and memfd backing is needed because other frames are
  // dropped.
  static const PixelBufferRef frame = PixelBuffer::make(1280, 720, 0, PixelBuffer::Backing::memfd);
  return frame;
}

class SinkConnector : public ::testing::Test {
 protected:
  ScopedLogCapture log;
  VirtualScheduler main;
  VirtualScheduler connection;  // "com.cuewright.sinkConnection"
  FakeVirtualCameraChannel channel;
  FakeSystemObject system;
  // Declared after everything it is built over, so those members are constructed before it and
  // destroyed after it.
  SinkStreamConnector sink{main, connection, channel, system};

  // Keeps only SinkStream records, in the order they were logged.
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    for (const auto& r : log.sink().records()) {
      if (r.category == "SinkStream") out.push_back(r.message);
    }
    return out;
  }
  long countLine(const std::string& line) {
    const auto all = lines();
    return std::count(all.begin(), all.end(), line);
  }
  // connect only schedules a discovery pass; draining the connection queue runs it, so the
  // connector is connected on return.
  void connectNow() {
    sink.connect();
    connection.runUntilIdle();
  }
  // All n frames are sent before the queue is drained once.
  void send(int n = 1) {
    for (int i = 0; i < n; ++i) sink.send(memfdFrame());
    connection.runUntilIdle();
  }
  // Stream 12 is the Input stream the fake extension exposes; its queue records each enqueued
  // frame, and take() frees it so the next frame can go.
  std::shared_ptr<FakeBufferQueue> input() { return system.queue(12); }
};

TEST_F(SinkConnector, NotificationNames) {
  EXPECT_STREQ(kStreamStartedName, "com.cuewright.streamStarted");
  EXPECT_STREQ(kStreamStoppedName, "com.cuewright.streamStopped");
}

// Building a connector registers no handlers and schedules no work.
TEST_F(SinkConnector, NothingIsObservedOrLookedForBeforeItIsAsked) {
  EXPECT_TRUE(channel.handlers.empty());
  EXPECT_FALSE(sink.isExternalAppStreaming());
  EXPECT_EQ(connection.runUntilIdle(), 0u);
  EXPECT_EQ(system.discoveryPasses, 0);
}

TEST_F(SinkConnector, StartedSetsTheFlagBeforeItsCallbackRunsOnTheMainQueue) {
  std::vector<std::string> events;
  // Each callback records the flag as it reads when it runs, which shows the flag changed before
  // the callback was posted.
  sink.observeExternalStream([&] { events.push_back(sink.isExternalAppStreaming() ? "started:on" : "started:off"); },
                             [&] { events.push_back(sink.isExternalAppStreaming() ? "stopped:on" : "stopped:off"); });
  ASSERT_EQ(channel.handlers.count(kStreamStartedName), 1u);
  ASSERT_EQ(channel.handlers.count(kStreamStoppedName), 1u);
  channel.deliver(kStreamStartedName);
  EXPECT_TRUE(sink.isExternalAppStreaming());
  EXPECT_TRUE(events.empty()) << "the callback is posted, not run within the notification";
  main.runUntilIdle();
  channel.deliver(kStreamStoppedName);
  EXPECT_FALSE(sink.isExternalAppStreaming());
  main.runUntilIdle();
  EXPECT_EQ(events, (std::vector<std::string>{"started:on", "stopped:off"}));
}

TEST_F(SinkConnector, StoppedClearsTheFlagWithoutCallbacks) {
  // With null callbacks the flag is still tracked but nothing is posted to the main queue.
  sink.observeExternalStream(nullptr, nullptr);
  channel.deliver(kStreamStartedName);
  EXPECT_TRUE(sink.isExternalAppStreaming());
  channel.deliver(kStreamStoppedName);
  EXPECT_FALSE(sink.isExternalAppStreaming());
  EXPECT_EQ(main.runUntilIdle(), 0u);
}

TEST_F(SinkConnector, LaterCallbacksReplaceEarlierOnesAndRegisterNothingNew) {
  int first = 0;
  int second = 0;
  // The second call replaces both callbacks; the channel still holds only the two handlers from
  // the first.
  sink.observeExternalStream([&] { ++first; }, [] {});
  sink.observeExternalStream([&] { ++second; }, [] {});
  EXPECT_EQ(channel.handlers.size(), 2u);
  channel.deliver(kStreamStartedName);
  main.runUntilIdle();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1) << "one run per notification";
}

TEST_F(SinkConnector, DiscoveryTakesTheFirstCuewrightDeviceAndItsInputStream) {
  struct Case {
    const char* name;
    std::function<void(FakeSystemObject&)> arrange;
    bool connects;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"the extension", [](FakeSystemObject& s) { s.addExtension(); }, true,
       {"Found cuewright Camera device: cuewright Camera", "Found sink stream: cuewright Camera Input",
        "Connected to sink stream and ready to send frames"}},
      {"unreadable and other names first",
       [](FakeSystemObject& s) {
         // A device whose name cannot be read is skipped, as is one with another name.
         s.addDevice(1, std::nullopt);
         s.addDevice(2, "Integrated Camera");
         s.addExtension();
       },
       true,
       {"Found cuewright Camera device: cuewright Camera", "Found sink stream: cuewright Camera Input",
        "Connected to sink stream and ready to send frames"}},
      {"the word in capitals does not count", [](FakeSystemObject& s) { s.addDevice(1, "Cuewright Camera"); }, false,
       {"cuewright camera not found, retrying (1/5)..."}},
      {"no device list size",
       [](FakeSystemObject& s) {
         s.addExtension();
         s.devicesSizeStatus = vcam::Status::systemError;
       },
       false, {"Failed to get devices size: 10"}},
      {"no device list",
       [](FakeSystemObject& s) {
         s.addExtension();
         s.devicesStatus = vcam::Status::notRunning;
       },
       false, {"Failed to get devices: 3"}},
      {"no input stream",
       [](FakeSystemObject& s) {
         // Device 1 has the right name, but its only stream, object 2, is not the Input stream, so
         // no sink stream is found.
         s.addDevice(1, "cuewright Camera", {2});
         s.objects[2] = {"cuewright Camera Stream", {}};
       },
       false, {"Found cuewright Camera device: cuewright Camera", "No sink stream found on cuewright camera device"}},
      {"streams unreadable",
       [](FakeSystemObject& s) {
         s.addExtension();
         // The device is found but reading its streams fails, so the pass ends without a further
         // line.
         s.streamsReadable = false;
       },
       false, {"Found cuewright Camera device: cuewright Camera"}},
      {"no buffer queue",
       [](FakeSystemObject& s) {
         s.addExtension();
         s.copyStatus = vcam::Status::badObject;
       },
       false,
       {"Found cuewright Camera device: cuewright Camera", "Found sink stream: cuewright Camera Input",
        "Failed to copy buffer queue: 1"}},
      {"the stream does not start",
       [](FakeSystemObject& s) {
         s.addExtension();
         s.startStatus = vcam::Status::busy;
       },
       false,
       {"Found cuewright Camera device: cuewright Camera", "Found sink stream: cuewright Camera Input",
        "Failed to start sink stream: 4"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared per case so the comparison below sees only this connector's records; each failing
    // status appears in its log line as its numeric value.
    log.sink().clear();
    FakeSystemObject s;
    c.arrange(s);
    VirtualScheduler q;
    SinkStreamConnector connector(main, q, channel, s);
    connector.connect();
    q.runUntilIdle();
    const auto counters = connector.counters();
    EXPECT_EQ(counters.isConnected, c.connects);
    EXPECT_EQ(counters.readyToEnqueue, c.connects);
    if (c.connects) {
      // The fake extension is device 10, and start is called exactly once with that device and
      // stream 12.
      EXPECT_EQ(counters.sinkDeviceID, 10u);
      EXPECT_EQ(counters.sinkStreamID, 12u) << "the Input stream, not the output";
      EXPECT_EQ(s.starts, (std::vector<std::pair<vcam::ObjectID, vcam::ObjectID>>{{10, 12}}));
    }
    std::vector<std::string> got;
    for (const auto& r : log.sink().records()) got.push_back(r.message);
    EXPECT_EQ(got, c.lines);
  }
}

TEST_F(SinkConnector, AnAbsentExtensionIsLookedForSixTimesHalfASecondApartThenGivenUp) {
  std::vector<Duration> at;
  const MonoTime start = connection.now();
  // Records when each discovery pass runs, relative to connect.
  system.onPass = [&] { at.push_back(connection.now() - start); };
  sink.connect();
  connection.advance(10s);
  // One first pass plus five retries, 500 ms apart, then no more within the 10 s.
  EXPECT_EQ(at, (std::vector<Duration>{0ms, 500ms, 1000ms, 1500ms, 2000ms, 2500ms}));
  EXPECT_EQ(lines(), (std::vector<std::string>{"cuewright camera not found, retrying (1/5)...",
                                               "cuewright camera not found, retrying (2/5)...",
                                               "cuewright camera not found, retrying (3/5)...",
                                               "cuewright camera not found, retrying (4/5)...",
                                               "cuewright camera not found, retrying (5/5)...",
                                               "Could not find cuewright camera after 5 attempts"}));
  // The counter ends at 6, one for each pass that found nothing.
  EXPECT_EQ(sink.counters().retries, 6);
  // Found later: a success resets the count.
  system.addExtension();
  // A frame sent while disconnected starts a new pass, which now finds the extension.
  send();
  EXPECT_TRUE(sink.counters().isConnected);
  EXPECT_EQ(sink.counters().retries, 0);
}

TEST_F(SinkConnector, ThirtyFramesASecondWithoutTheExtensionLeaveOnePendingPassAndFewLines) {
  std::size_t mostPending = 0;
  // Ten seconds of frames, each about 33.3 ms apart, while no extension exists.
  for (int i = 0; i < 30 * 10; ++i) {
    sink.send(memfdFrame());
    connection.advance(std::chrono::nanoseconds(1'000'000'000 / 30));
    mostPending = std::max(mostPending, connection.pendingCount());
  }
  // Frames neither stack passes nor restart the retry count, so the log stays at six lines or
  // fewer.
  EXPECT_LE(mostPending, 1u) << "at most the one scheduled retry waits";
  EXPECT_LE(lines().size(), 6u) << "five retry lines and one give-up line";
  EXPECT_EQ(lines().back(), "Could not find cuewright camera after 5 attempts");
  const int passes = system.discoveryPasses;
  EXPECT_LE(passes, 300) << "never more than one a frame";
  // Switching the camera on again is a new attempt, with its own give-up line.
  sink.connect();
  connection.runUntilIdle();
  EXPECT_EQ(countLine("Could not find cuewright camera after 5 attempts"), 2);
}

TEST_F(SinkConnector, APassThatFindsTheConnectorConnectedReturnsAndOnlyOnePassWaits) {
  system.addExtension();
  // Repeated connects while a pass is waiting add no second pass.
  sink.connect();
  sink.connect();
  sink.connect();
  EXPECT_EQ(connection.pendingCount(), 1u);
  connection.runUntilIdle();
  EXPECT_EQ(system.discoveryPasses, 1);
  // With the stream already connected, a new pass returns before discovery, so neither passes nor
  // starts grow.
  sink.connect();
  connection.runUntilIdle();
  EXPECT_EQ(system.discoveryPasses, 1) << "already connected: the pass returns at once";
  EXPECT_EQ(system.starts.size(), 1u);
}

TEST_F(SinkConnector, OneFrameInFlightSixtyDropsTolerateTheSixtyFirstReconnectsInTheSameCall) {
  system.addExtension();
  connectNow();
  // Nothing takes the first buffer, so it stays in flight and readyToEnqueue drops to false.
  send();
  ASSERT_EQ(input()->enqueued.size(), 1u);
  EXPECT_FALSE(sink.counters().readyToEnqueue);
  // Sixty frames in a row are dropped while that buffer is in flight, which is still tolerated: no
  // stream is closed.
  send(60);
  EXPECT_EQ(input()->enqueued.size(), 1u);
  EXPECT_EQ(sink.counters().droppedFrames, 60);
  EXPECT_TRUE(system.closed.empty());

  // The 61st drop forces a reconnect inside that frame's own task, so only one task runs: it
  // closes stream 12, starts it again and clears the drop count.
  sink.send(memfdFrame());
  EXPECT_EQ(connection.runUntilIdle(), 1u) << "the new pass runs within the 61st frame's call";
  EXPECT_EQ(countLine("Dropped 61 frames, forcing reconnection"), 1);
  EXPECT_EQ(system.closed, (std::vector<vcam::ObjectID>{12})) << "the old connection goes first";
  EXPECT_EQ(system.starts.size(), 2u);
  EXPECT_TRUE(sink.counters().isConnected);
  EXPECT_EQ(sink.counters().droppedFrames, 0);
  EXPECT_EQ(input()->enqueued.size(), 1u) << "the 61st frame itself is dropped";

  // The fresh connection accepts a frame at once; after take() the next one goes too.
  send();
  EXPECT_EQ(input()->enqueued.size(), 2u);
  input()->take();
  send();
  EXPECT_EQ(input()->enqueued.size(), 3u);
  EXPECT_EQ(sink.counters().droppedFrames, 0);
}

TEST_F(SinkConnector, NothingQueuesBehindAPassOrABufferInFlight) {
  system.addExtension();
  // A pass waits to run: a camera's worth of frames leaves it alone in the queue.
  sink.connect();
  for (int i = 0; i < 90; ++i) sink.send(memfdFrame());
  EXPECT_EQ(connection.pendingCount(), 1u);
  EXPECT_EQ(sink.counters().droppedWhileBusy, 90);
  // Frames that arrive while the pass runs (it waits for the extension) are dropped too.
  int duringPass = 0;
  // Sends one frame from inside the pass, which is dropped as well: 90 plus 1 gives 91.
  system.onPass = [&] {
    sink.send(memfdFrame());
    ++duringPass;
  };
  connection.runUntilIdle();
  system.onPass = nullptr;
  ASSERT_TRUE(sink.counters().isConnected);
  EXPECT_EQ(duringPass, 1);
  EXPECT_EQ(sink.counters().droppedWhileBusy, 91);
  EXPECT_EQ(connection.pendingCount(), 0u);

  // One hand-off waits at a time; once it is in flight the rest are dropped where sent.
  sink.send(memfdFrame());
  sink.send(memfdFrame());
  EXPECT_EQ(connection.pendingCount(), 1u);
  connection.runUntilIdle();
  ASSERT_EQ(input()->enqueued.size(), 1u);
  // With the buffer in flight and nothing waiting, these 30 count as droppedFrames, not
  // droppedWhileBusy, and post no task.
  for (int i = 0; i < 30; ++i) sink.send(memfdFrame());
  EXPECT_EQ(connection.pendingCount(), 0u) << "nothing waits behind the buffer in flight";
  EXPECT_EQ(sink.counters().droppedFrames, 30);
  EXPECT_EQ(sink.counters().droppedWhileBusy, 92);
  input()->take();
  send();
  EXPECT_EQ(input()->enqueued.size(), 2u);
  EXPECT_EQ(sink.counters().droppedFrames, 0);
}

TEST_F(SinkConnector, EveryThreeHundredthFrameIsLoggedAndEachIsStampedWithTheHostClock) {
  system.addExtension();
  connectNow();
  // Each frame is taken at once, so all 600 go; the clock moves 1 ms before each.
  for (int i = 0; i < 600; ++i) {
    connection.advance(1ms);
    send();
    input()->take();
  }
  EXPECT_EQ(sink.counters().framesSent, 600);
  EXPECT_EQ(countLine("Sent 300 frames to virtual camera"), 1);
  EXPECT_EQ(countLine("Sent 600 frames to virtual camera"), 1);
  // The stamp is the host time of the connection clock at the moment of the last send.
  EXPECT_EQ(input()->enqueued.back().second, vcam::hostTimeOf(connection.now()));
  EXPECT_EQ(input()->enqueued.back().first, memfdFrame()) << "the frame itself, no copy";
}

TEST_F(SinkConnector, AFailedEnqueueIsLoggedAndTheNextFrameTried) {
  system.addExtension();
  connectNow();
  // A failing enqueue is logged with its status, and readyToEnqueue stays true, so the next frame
  // is tried.
  input()->enqueueStatus = vcam::Status::queueFull;
  send();
  EXPECT_EQ(lines().back(), "Enqueue failed: 8");
  EXPECT_TRUE(sink.counters().readyToEnqueue);
  input()->enqueueStatus = vcam::Status::ok;
  send();
  EXPECT_EQ(input()->enqueued.size(), 1u);
  EXPECT_EQ(sink.counters().framesSent, 1);
}

TEST_F(SinkConnector, AFrameOutsideAMemoryFileIsDropped) {
  system.addExtension();
  connectNow();
  // A buffer made without memfd backing is not enqueued, and the connector stays ready.
  sink.send(PixelBuffer::make(1280, 720));
  connection.runUntilIdle();
  EXPECT_TRUE(input()->enqueued.empty());
  EXPECT_TRUE(sink.counters().readyToEnqueue);
}

// Destroying the connector removes its channel handlers, stops a callback it already posted from
// running, and clears the queue's callback.
TEST(SinkLifetime, WhenTheConnectorGoesItsRegistrationsCallbacksAndQueueCallbackGoToo) {
  VirtualScheduler main;
  VirtualScheduler connection;
  FakeVirtualCameraChannel channel;
  FakeSystemObject system;
  system.addExtension();
  bool ran = false;
  {
    SinkStreamConnector sink(main, connection, channel, system);
    sink.observeExternalStream([&] { ran = true; }, [] {});
    sink.connect();
    connection.runUntilIdle();
    // altered shows the connector has set a callback on the stream's queue.
    ASSERT_TRUE(system.queue(12)->altered);
    channel.deliver(kStreamStartedName);  // its callback is posted...
  }
  EXPECT_TRUE(channel.handlers.empty()) << "no registration outlives the connector";
  main.runUntilIdle();
  EXPECT_FALSE(ran) << "...and does not run once the connector is gone";
  connection.runUntilIdle();
  EXPECT_FALSE(system.queue(12)->altered) << "the queue no longer calls back";
  // Runs any delayed work left on the connection queue after the connector is gone.
  connection.advance(10s);
}

}  // namespace
}  // namespace cw::test
