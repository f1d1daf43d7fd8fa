/*
 * Tests the bridge that copies the extension's output frames to a v4l2loopback device. Pure
 * functions are checked first: recognising the device, its output format, reading the module's
 * reader-count event, and BGRA to YUYV conversion. The bridge itself then runs over FakeLoopback,
 * which feeds reader counts through a pipe that waitReaderCount polls together with the bridge's
 * wake descriptor, and which counts full-size writes. The bridge works on real threads, so tests
 * poll with eventually. With reader counting it writes one frame at start, then ticks and posts
 * started or stopped only as readers rise above or fall to zero; without counting it writes on a
 * 30 Hz timer and posts nothing.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "extension/ExtensionContract.h"
#include "extension/ProviderSource.h"
#include "extension/V4l2LoopbackBridge.h"
#include "platform/foundation/SerialQueue.h"
#include "platform/foundation/VirtualScheduler.h"
#include "tests/foundation/detail/TempDir.h"
#include "tests/vcam/detail/VcamFakes.h"

namespace cw::test {
namespace {

using namespace extension;

TEST(LoopbackBridge, OnlyAnOutputDeviceNamedCuewrightCameraIsOurs) {
  struct Case {
    std::string card;
    std::uint32_t caps;
    bool ours;
  };
  // The card must match exactly apart from trailing NULs and must offer video output; capture
  // alone, a different case or an added suffix fails.
  const Case cases[] = {
      {std::string("cuewright Camera") + std::string(16, '\0'), V4L2_CAP_VIDEO_OUTPUT, true},
      {"cuewright Camera", V4L2_CAP_VIDEO_OUTPUT | V4L2_CAP_VIDEO_CAPTURE, true},
      {"cuewright Camera", V4L2_CAP_VIDEO_CAPTURE, false},
      {"Cuewright Camera", V4L2_CAP_VIDEO_OUTPUT, false},
      {"cuewright Camera 2", V4L2_CAP_VIDEO_OUTPUT, false},
      {"Integrated Camera", V4L2_CAP_VIDEO_OUTPUT, false},
  };
  for (const auto& c : cases) EXPECT_EQ(isLoopbackCameraCard(c.card, c.caps), c.ours) << c.card.c_str();
}

TEST(LoopbackBridge, WritesYuyvAt1280By720) {
  const v4l2_format f = loopbackOutputFormat();
  EXPECT_EQ(f.type, V4L2_BUF_TYPE_VIDEO_OUTPUT);
  EXPECT_EQ(f.fmt.pix.pixelformat, static_cast<std::uint32_t>(V4L2_PIX_FMT_YUYV));
  EXPECT_EQ(f.fmt.pix.width, 1280u);
  EXPECT_EQ(f.fmt.pix.height, 720u);
  // YUYV packs two pixels into four bytes, so 1280 pixels need 2560 bytes per line and 2560 × 720
  // bytes per image.
  EXPECT_EQ(f.fmt.pix.bytesperline, 2560u);
  EXPECT_EQ(f.fmt.pix.sizeimage, 2560u * 720);
}

// The module's own definition, in its source (v4l2loopback.c, 0.13 and later; the third
// define's continuation line joined):
//   #define V4L2LOOPBACK_EVENT_BASE (V4L2_EVENT_PRIVATE_START)
//   #define V4L2LOOPBACK_EVENT_OFFSET 0x08E00000
//   #define V4L2_EVENT_PRI_CLIENT_USAGE (V4L2LOOPBACK_EVENT_BASE + V4L2LOOPBACK_EVENT_OFFSET + 1)
//   struct v4l2_event_client_usage {
//   	__u32 count;
//   };
// with V4L2_EVENT_PRIVATE_START 0x08000000 (linux/videodev2.h).
constexpr std::uint32_t kModulesClientUsageEvent = 0x08000000 + 0x08E00000 + 1;

TEST(LoopbackBridge, TheModulesClientUsageEventGivesTheReaderCount) {
  v4l2_event e{};
  e.type = kModulesClientUsageEvent;
  const std::uint32_t three = 3;
  // The count sits in the first four bytes of the event's data, in host byte order.
  std::memcpy(e.u.data, &three, sizeof(three));
  EXPECT_EQ(loopbackReaderCount(e), 3u);
  // Other event types, even the private base itself, give no count.
  for (std::uint32_t other : {static_cast<std::uint32_t>(V4L2_EVENT_PRIVATE_START), static_cast<std::uint32_t>(V4L2_EVENT_EOS)}) {
    e.type = other;
    EXPECT_FALSE(loopbackReaderCount(e)) << other;
  }
}

TEST(LoopbackBridge, SubscribesToThatEventAskingForTheCountAsItIsNow) {
  const v4l2_event_subscription sub = loopbackReaderSubscription();
  EXPECT_EQ(sub.type, kModulesClientUsageEvent);
  EXPECT_TRUE(sub.flags & V4L2_EVENT_SUB_FL_SEND_INITIAL) << "a reader already reading is counted at once";
}

TEST(LoopbackBridge, ConvertsBgraToYuyv) {
  // The stride is 64 bytes wider than the row, so the converter must follow the stride.
  auto frame = PixelBuffer::make(1280, 720, 1280 * 4 + 64);
  struct Case {
    std::uint8_t bgra[4];
    int y, u, v;
  };
  // Black and white land on video-range luma 16 and 235 with neutral chroma 128; the third, with
  // only the red byte set in BGRA order, gives 81, 90 and 240.
  const Case cases[] = {{{0, 0, 0, 255}, 16, 128, 128}, {{255, 255, 255, 255}, 235, 128, 128},
                        {{0, 0, 255, 255}, 81, 90, 240}};
  YuyvConverter converter(1280, 720);
  std::vector<std::uint8_t> out;
  for (const auto& c : cases) {
    for (int y = 0; y < 720; ++y)
      for (int x = 0; x < 1280; ++x) std::memcpy(frame->mutableRow(y) + 4 * x, c.bgra, 4);
    ASSERT_TRUE(converter.convert(*frame, out));
    ASSERT_EQ(out.size(), 1280u * 720 * 2);
    // Byte offset of pixel (640, 360) at two bytes per pixel; an even pixel starts a Y U Y V
    // group, so +1 is U and +3 is V.
    const std::size_t mid = (360 * 1280 + 640) * 2;
    EXPECT_NEAR(out[mid], c.y, 2);
    EXPECT_NEAR(out[mid + 1], c.u, 2);
    EXPECT_NEAR(out[mid + 3], c.v, 2);
  }
  auto small = PixelBuffer::make(16, 16);
  // A frame of another size is refused.
  EXPECT_FALSE(converter.convert(*small, out));
}

TEST(LoopbackBridge, NoDeviceHereMeansNoBridge) {
  TempDir dev;
  // An empty directory holds no matching device.
  EXPECT_FALSE(V4l2LoopbackBridge::findDevice(dev.path()));
  // This machine has no v4l2loopback device named so; the real /dev is looked at as it is.
  const auto found = V4l2LoopbackBridge::findDevice();
  if (found) GTEST_SKIP() << "a cuewright loopback device exists: " << *found;
}

// A loopback device whose reader counts the test sends, counting the frames written to it.
class FakeLoopback final : public LoopbackDevice {
 public:
  explicit FakeLoopback(bool reports) : reports_(reports) {
    if (::pipe2(counts_, O_CLOEXEC) != 0) counts_[0] = counts_[1] = -1;
  }
  ~FakeLoopback() override {
    ::close(counts_[0]);
    ::close(counts_[1]);
  }
  bool subscribeReaderCount() override { return reports_; }
  // Blocks until a count is written or the wake descriptor is readable; a wake, poll error or
  // short read returns no count.
  std::optional<std::uint32_t> waitReaderCount(int wakeFd) override {
    pollfd fds[2] = {{counts_[0], POLLIN, 0}, {wakeFd, POLLIN, 0}};
    if (::poll(fds, 2, -1) <= 0 || fds[1].revents) return std::nullopt;
    std::uint32_t count = 0;
    if (::read(counts_[0], &count, sizeof(count)) != sizeof(count)) return std::nullopt;
    return count;
  }
  bool write(const std::vector<std::uint8_t>& frame) override {
    // Counts only writes of exactly one 1280 by 720 YUYV frame, 1,843,200 bytes.
    if (frame.size() == 1280u * 720 * 2) ++writes;
    return true;
  }
  // Sends the count as four raw bytes through the pipe, which wakes waitReaderCount.
  void readers(std::uint32_t count) { ASSERT_EQ(::write(counts_[1], &count, sizeof(count)), 4); }
  // Atomic because the bridge writes from its own thread while the test reads.
  std::atomic<int> writes{0};

 private:
  const bool reports_;
  int counts_[2];
};

// Locks because posts arrive from the bridge's thread while the test reads the names.
class Posted final : public extension::StreamNotifier {
 public:
  void post(const std::string& name) override {
    std::lock_guard lock(mutex_);
    names_.push_back(name);
  }
  std::vector<std::string> names() {
    std::lock_guard lock(mutex_);
    return names_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> names_;
};

template <class F>
bool eventually(F done) {
  for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return done();
}

class LoopbackBridging : public ::testing::Test {
 protected:
  // The bridge is destroyed first and then clients is synced, so the work it queued finishes
  // before the other members are destroyed.
  ~LoopbackBridging() override {
    bridge.reset();
    clients.sync();
  }
  VirtualScheduler main;
  FakeFrameTimers timers;
  Posted posted;
  SerialQueue clients{"com.cuewright.test.clients"};
  extension::ProviderSource provider{{main, main, timers, posted}};
  std::unique_ptr<V4l2LoopbackBridge> bridge;
};

TEST_F(LoopbackBridging, AModuleThatCountsReadersGetsFramesOnlyWhileSomeoneReads) {
  auto device = std::make_shared<FakeLoopback>(true);
  bridge = V4l2LoopbackBridge::start(device, provider.deviceSource(), clients, timers, main);
  ASSERT_TRUE(bridge->countsReaders());
  ASSERT_TRUE(eventually([&] { return device->writes == 1; })) << "one picture, so that readers can open it";
  // Waits 100 ms and drains clients to give any stray tick or post a chance to appear before
  // checking there is none.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  clients.sync();
  EXPECT_FALSE(timers.fire()) << "nothing ticks for nobody";
  EXPECT_EQ(device->writes, 1);
  EXPECT_TRUE(posted.names().empty());

  device->readers(1);
  ASSERT_TRUE(eventually([&] { return posted.names().size() == 1; }));
  EXPECT_EQ(posted.names()[0], "com.cuewright.streamStarted") << "a V4L2 reader counts as a reader";
  for (int tick = 2; tick <= 4; ++tick) {
    // The frame timer starts on the bridge's own queue, after the post that says so; once.
    bool fired = false;
    // fire fails until the timer is armed on the bridge's queue; fired latches the first success
    // so a later poll does not fire a second tick.
    ASSERT_TRUE(eventually([&] { return fired = fired || timers.fire(); })) << "tick " << tick;
    ASSERT_TRUE(eventually([&] { return device->writes == tick; })) << "tick " << tick;
  }
  // Going from 2 to 0 readers gives one stopped post, only at zero, and no second started post.
  device->readers(2);
  device->readers(0);
  ASSERT_TRUE(eventually([&] { return posted.names().size() == 2; }));
  EXPECT_EQ(posted.names()[1], "com.cuewright.streamStopped");
  clients.sync();
  EXPECT_FALSE(timers.fire());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(device->writes, 4) << "no frames once the last reader left";
}

TEST_F(LoopbackBridging, AModuleThatCannotCountReadersGetsThirtyFramesASecondAndNothingIsPosted) {
  auto device = std::make_shared<FakeLoopback>(false);
  bridge = V4l2LoopbackBridge::start(device, provider.deviceSource(), clients, timers, main);
  ASSERT_FALSE(bridge->countsReaders());
  // Without reader counts the bridge arms its own loopback timer at 1/30 s as soon as it starts.
  EXPECT_EQ(timers.last->label, "com.cuewright.loopbackTimer");
  EXPECT_EQ(timers.last->interval, (vcam::Fraction{1, 30}));
  for (int tick = 1; tick <= 3; ++tick) {
    ASSERT_TRUE(timers.fire());
    ASSERT_TRUE(eventually([&] { return device->writes == tick; })) << "tick " << tick;
  }
  EXPECT_TRUE(posted.names().empty());
}

}  // namespace
}  // namespace cw::test
