/*
 * Tests the virtual-camera extension's frame relay: a ProviderSource whose device has an output
 * stream read by clients and a sink input stream fed by the application. The fixture uses one
 * VirtualScheduler as both main queue and host clock, fake frame timers fired by hand, and a
 * notifier that records posts. Each sink completion keeps the newest application buffer and asks
 * for another. Each timer tick sends that buffer, or a fresh dark grey placeholder before any has
 * arrived, re-stamped with the tick's host time. Starting and stopping the output posts started
 * and stopped notifications, and a failed consume is retried on the main queue after 33 ms.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "extension/ExtensionContract.h"
#include "extension/Placeholder.h"
#include "extension/ProviderSource.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/VirtualScheduler.h"
#include "platform/vcam/HostClock.h"
#include "tests/vcam/detail/VcamFakes.h"

namespace cw::test {
namespace {

using extension::kStreamStartedName;
using extension::kStreamStoppedName;

// A full 1280 by 720 frame in a memory file with every byte set to blue, stamped 42 so a re-stamp
// by the extension is visible.
std::shared_ptr<PixelBuffer> appFrame(std::uint8_t blue) {
  auto b = PixelBuffer::make(1280, 720, 0, PixelBuffer::Backing::memfd);
  std::memset(b->mutableBytes().data(), blue, b->byteCount());
  b->setHostTime(42);  // the application's own time, which the extension replaces
  return b;
}

class FrameRelay : public ::testing::Test {
 protected:
  VirtualScheduler main;  // the main queue and the host clock
  FakeFrameTimers timers;
  RecordingNotifier notifier;
  // The same scheduler fills both the main-queue and clock slots, so advancing main also moves
  // host time.
  extension::ProviderSource provider{{main, main, timers, notifier}};
  extension::DeviceSource& device = provider.deviceSource();
  std::shared_ptr<vcam::Stream> output = device.streamSource()->stream();
  std::shared_ptr<vcam::Stream> input = device.sinkStreamSource()->stream();
  // Client ids 1 and 2 tell the reader of the output apart from the application feeding the input.
  std::shared_ptr<FakeClient> reader = std::make_shared<FakeClient>(1);
  std::shared_ptr<FakeClient> app = std::make_shared<FakeClient>(2);

  // The application's answer to its last consume request.
  void deliver(PixelBufferRef frame) {
    ASSERT_FALSE(app->requests.empty());
    input->completeConsume(app->id(), app->requests.back().request, std::move(frame), vcam::Status::ok);
  }
  void fail() {
    ASSERT_FALSE(app->requests.empty());
    input->completeConsume(app->id(), app->requests.back().request, nullptr, vcam::Status::invalidFrame);
  }
};

TEST_F(FrameRelay, ThePlaceholderFillsEveryPixelWithinAStrideWiderThanTheRow) {
  // 128 bytes of padding past the 5120-byte row of 1280 four-byte pixels.
  const std::size_t stride = 1280 * 4 + 128;
  auto p = extension::makePlaceholderPixelBuffer(stride);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width(), 1280);
  EXPECT_EQ(p->height(), 720);
  EXPECT_EQ(p->stride(), stride);
  EXPECT_EQ(p->backing(), PixelBuffer::Backing::memfd);
  bool pixelsRight = true;
  bool paddingUntouched = true;
  for (int y = 0; y < p->height(); ++y) {
    const std::uint8_t* row = p->row(y);
    for (int x = 0; x < p->width(); ++x) {
      const std::uint8_t* px = row + 4 * x;
      // Every pixel must read 1E 1E 1E FF; the flag stays true only if all of them do.
      pixelsRight = pixelsRight && px[0] == 0x1E && px[1] == 0x1E && px[2] == 0x1E && px[3] == 0xFF;
    }
    // Padding bytes past each row must stay zero, so the fill works row by row rather than over
    // the whole buffer.
    for (std::size_t i = 1280 * 4; i < stride; ++i) paddingUntouched = paddingUntouched && row[i] == 0;
  }
  EXPECT_TRUE(pixelsRight);
  EXPECT_TRUE(paddingUntouched);
}

// A buffer is taken, dirtied with 0x55 and returned to the pool, so the next take reuses that
// memory.
TEST_F(FrameRelay, APooledPlaceholderIsFilledAgainWhateverItsMemoryHeld) {
  PixelBufferPool pool(1280, 720, PixelBuffer::Backing::memfd);
  const PixelBuffer* used = nullptr;
  {
    auto dirty = pool.take();
    ASSERT_TRUE(dirty);
    std::memset(dirty->mutableBytes().data(), 0x55, dirty->byteCount());
    used = dirty.get();
  }
  auto p = extension::makePlaceholderPixelBuffer(pool);
  ASSERT_TRUE(p);
  // The same address proves reuse, so the grey must come from filling rather than from fresh
  // memory.
  EXPECT_EQ(p.get(), used) << "the pool's memory file again";
  EXPECT_EQ(p->backing(), PixelBuffer::Backing::memfd);
  bool pixelsRight = true;
  for (int y = 0; y < p->height(); ++y)
    for (int x = 0; x < p->width(); ++x)
      pixelsRight = pixelsRight && std::memcmp(p->row(y) + 4 * x, "\x1E\x1E\x1E\xFF", 4) == 0;
  EXPECT_TRUE(pixelsRight);
}

TEST_F(FrameRelay, BeforeAnyFrameEachTickSendsANewDarkGreyPlaceholderStampedWithTheTick) {
  ASSERT_EQ(output->start(reader), vcam::Status::ok);
  EXPECT_EQ(timers.last->label, "com.cuewright.frameTimer");
  EXPECT_EQ(timers.last->interval, (vcam::Fraction{1, 30}));
  // The timer's first deadline is the current host time, with a 1/30 s interval.
  EXPECT_EQ(timers.last->first, vcam::hostTimeOf(main.now())) << "the first deadline is now";
  ASSERT_TRUE(timers.fire());
  // 33 ms between the two fires; the stamp difference of 33,000,000 shows ticks are stamped in
  // nanoseconds from main's clock.
  main.advance(std::chrono::milliseconds(33));
  ASSERT_TRUE(timers.fire());
  ASSERT_EQ(reader->frames.size(), 2u);
  for (const auto& f : reader->frames) {
    EXPECT_EQ(f.frame->width(), 1280);
    EXPECT_EQ(f.frame->height(), 720);
    EXPECT_EQ(std::memcmp(f.frame->row(0), "\x1E\x1E\x1E\xFF", 4), 0);
  }
  // Different pointers: each tick builds a new placeholder rather than reusing one.
  EXPECT_NE(reader->frames[0].frame, reader->frames[1].frame) << "not cached";
  EXPECT_EQ(reader->frames[1].description.hostTime - reader->frames[0].description.hostTime, 33'000'000);
}

TEST_F(FrameRelay, TwoBuffersBetweenTicksSendOnlyTheSecondAndNoNewBufferResendsIt) {
  ASSERT_EQ(input->start(app), vcam::Status::ok);
  ASSERT_EQ(app->requests.size(), 1u) << "starting the input stream consumes";
  ASSERT_EQ(output->start(reader), vcam::Status::ok);
  auto first = appFrame(1);
  auto second = appFrame(2);
  deliver(first);
  ASSERT_EQ(app->requests.size(), 2u) << "each completion asks for the next";
  deliver(second);
  // Advancing 5 ms before the ticks makes the tick's stamp differ from the delivery time.
  main.advance(std::chrono::milliseconds(5));
  ASSERT_TRUE(timers.fire());
  ASSERT_TRUE(timers.fire());
  ASSERT_EQ(reader->frames.size(), 2u);
  EXPECT_EQ(reader->frames[0].frame, second) << "the newest buffer, itself";
  EXPECT_EQ(reader->frames[1].frame, second) << "the same buffer again";
  EXPECT_EQ(reader->frames[0].description.hostTime, vcam::hostTimeOf(main.now())) << "re-stamped";
  EXPECT_EQ(device.sinkStreamSource()->consumeCount(), 2);
}

TEST_F(FrameRelay, StartedAndStoppedArePostedOncePerTransition) {
  auto other = std::make_shared<FakeClient>(3);
  output->start(reader);
  output->start(other);
  // Two readers and startStream still give exactly one started post.
  device.streamSource()->startStream();
  EXPECT_EQ(notifier.posted, (std::vector<std::string>{kStreamStartedName}));
  output->stop(reader);
  EXPECT_EQ(notifier.posted.size(), 1u) << "another reader still reads";
  // Removing the last reader by clientGone, then stop and stopStream, still gives exactly one
  // stopped post.
  output->clientGone(other);
  output->stop(other);
  device.streamSource()->stopStream();
  EXPECT_EQ(notifier.posted, (std::vector<std::string>{kStreamStartedName, kStreamStoppedName}));
  // fire returns false when no timer is armed.
  EXPECT_FALSE(timers.fire()) << "the timer is cancelled";
}

TEST_F(FrameRelay, TheSequenceNumberStartsAgainAtEveryStart) {
  output->start(reader);
  for (int i = 0; i < 3; ++i) timers.fire();
  // Three ticks leave sequence 3, a stop keeps it, and the next start resets it to 0.
  EXPECT_EQ(device.streamSource()->sequenceNumber(), 3u);
  output->stop(reader);
  EXPECT_EQ(device.streamSource()->sequenceNumber(), 3u);
  output->start(reader);
  EXPECT_EQ(device.streamSource()->sequenceNumber(), 0u);
  timers.fire();
  EXPECT_EQ(device.streamSource()->sequenceNumber(), 1u);
}

TEST_F(FrameRelay, AFailedConsumeIsAskedAgainAfter33MillisecondsButNotAfterAStop) {
  input->start(app);
  // The failed consume is not retried at once: the request count stays 1 until 33 ms have passed
  // on main.
  fail();
  EXPECT_EQ(app->requests.size(), 1u);
  main.advance(std::chrono::milliseconds(32));
  EXPECT_EQ(app->requests.size(), 1u);
  main.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(app->requests.size(), 2u) << "retried on the main queue after 0.033 s";

  fail();
  // A stop before the 33 ms retry is due cancels it.
  input->stop(app);
  main.advance(std::chrono::seconds(1));
  EXPECT_EQ(app->requests.size(), 2u) << "stopped meanwhile: no retry";

  input->start(app);
  const std::size_t before = app->requests.size();
  input->stop(app);  // fails the pending consume: consumption is no longer wanted
  main.advance(std::chrono::seconds(1));
  EXPECT_EQ(app->requests.size(), before);
}

TEST_F(FrameRelay, TheInputStreamTakesOneClientAtATime) {
  auto second = std::make_shared<FakeClient>(4);
  ASSERT_EQ(input->start(app), vcam::Status::ok);
  // A second client gets busy and no consume request; the first stays the sink client.
  EXPECT_EQ(input->start(second), vcam::Status::busy);
  EXPECT_EQ(device.sinkStreamSource()->sinkClient(), app);
  EXPECT_TRUE(second->requests.empty());
}

TEST_F(FrameRelay, AuthorisingTheOutputStartsConsumptionWhenTheInputRunsIdle) {
  input->start(app);
  // Stops consuming while the input stays started, as when the input runs idle.
  device.sinkStreamSource()->setConsuming(false);
  const std::size_t before = app->requests.size();
  // Authorising a reader restarts consumption with one new request; a second authorisation adds
  // none.
  EXPECT_TRUE(device.streamSource()->authorizedToStartStream(reader));
  EXPECT_TRUE(device.sinkStreamSource()->isConsuming());
  EXPECT_EQ(app->requests.size(), before + 1);
  EXPECT_TRUE(device.streamSource()->authorizedToStartStream(reader));
  EXPECT_EQ(app->requests.size(), before + 1) << "already consuming: nothing more";
}

TEST_F(FrameRelay, AfterTheApplicationStopsTheLastFrameRepeats) {
  input->start(app);
  output->start(reader);
  auto frame = appFrame(7);
  deliver(frame);
  // The application leaving keeps the stored frame, so every later tick resends it.
  input->clientGone(app);
  for (int i = 0; i < 5; ++i) timers.fire();
  ASSERT_EQ(reader->frames.size(), 5u);
  for (const auto& f : reader->frames) EXPECT_EQ(f.frame, frame);
}

TEST_F(FrameRelay, SinkLifeCycleLinesAndState) {
  // Captures log records for this scope; the three lines must appear in exactly this order.
  ScopedLogCapture log;
  input->start(app);
  EXPECT_TRUE(device.sinkStreamSource()->isStreamingStarted());
  EXPECT_TRUE(device.sinkStreamSource()->isConsuming());
  input->stop(app);
  EXPECT_FALSE(device.sinkStreamSource()->isStreamingStarted());
  EXPECT_FALSE(device.sinkStreamSource()->isConsuming());
  EXPECT_EQ(device.sinkStreamSource()->sinkClient(), nullptr);
  std::vector<std::string> lines;
  for (const auto& r : log.sink().records()) lines.push_back(r.message);
  EXPECT_EQ(lines, (std::vector<std::string>{"Sink stream authorized for client", "Sink stream started",
                                             "Sink stream stopped"}));
}

}  // namespace
}  // namespace cw::test
