// The synthetic camera: stepped and real-time frames, restarts on a new format or rate, and
// each injected failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/media/PlatformException.h"
#include "platform/media/SyntheticCameraBackend.h"
#include "platform/media/SyntheticFrame.h"

namespace cw::test {
namespace {

using Pacing = SyntheticCamera::Pacing;

// Two sizes with 640x480 first and one range of 1 to 30: the tests rely on format 0 being 640x480
// and on 30 being the top rate.
SyntheticCameraSetup deskSetup() { return {"Desk", {{640, 480}, {320, 240}}, {{1, 30}}}; }

// Collects delivered frames under a mutex, because in real-time pacing the camera calls the
// handler on a thread of its own.
struct Frames {
  std::mutex mutex;
  std::vector<PixelBufferRef> frames;
  // The handler captures this, so a Frames must outlive the streaming that feeds it.
  CameraDevice::FrameHandler handler() {
    return [this](PixelBufferRef f) {
      std::lock_guard lock(mutex);
      frames.push_back(std::move(f));
    };
  }
  std::size_t count() {
    std::lock_guard lock(mutex);
    return frames.size();
  }
};

// Cameras get IDs "synthetic-1", "synthetic-2" in setup order. Each size becomes a BGRA format
// carrying the setup's ranges, the active format starts at index 0, an unknown ID finds nothing,
// and access is granted.
TEST(SyntheticCameraBackend, DescribesItsCameras) {
  SyntheticCameraBackend backend({deskSetup(), {"cuewright Camera", {{1280, 720}}, {{30, 30}}}}, Pacing::stepped);
  auto cams = backend.discoverCameras();
  ASSERT_EQ(cams.size(), 2u);
  EXPECT_EQ(cams[0]->uniqueID(), "synthetic-1");
  EXPECT_EQ(cams[1]->uniqueID(), "synthetic-2");
  EXPECT_EQ(cams[1]->localizedName(), "cuewright Camera");
  EXPECT_EQ(cams[0]->kind(), CaptureDeviceKind::externalCamera);
  EXPECT_EQ(cams[0]->formats(), (std::vector<CameraFormat>{{CameraPixelFormat::bgra, 640, 480, {{1, 30}}},
                                                           {CameraPixelFormat::bgra, 320, 240, {{1, 30}}}}));
  EXPECT_EQ(cams[0]->activeFormatIndex(), 0u);
  EXPECT_EQ(backend.camera("synthetic-2"), cams[1]);
  EXPECT_EQ(backend.camera("nope"), nullptr);
  EXPECT_TRUE(backend.probeAccess());
}

// In stepped pacing each step() delivers one frame before returning, and returns false while not
// streaming. Host times advance by exactly 1'000'000'000 / 30 = 33'333'333 ns a step, taken from
// the top rate 30.
TEST(SyntheticCamera, SteppedFramesCarryTheirIndexAndExactHostTimes) {
  SyntheticCameraBackend backend({deskSetup()}, Pacing::stepped);
  auto cam = backend.syntheticCamera(0);
  Frames got;
  EXPECT_FALSE(cam->step()) << "not streaming";
  ASSERT_TRUE(cam->startStreaming(got.handler()));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(cam->step());
  ASSERT_EQ(got.count(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(readSyntheticFrameIndex(*got.frames[i]), i);
    EXPECT_EQ(got.frames[i]->width(), 640);
  }
  EXPECT_EQ(got.frames[1]->hostTime() - got.frames[0]->hostTime(), 1'000'000'000 / 30);
  EXPECT_EQ(got.frames[2]->hostTime() - got.frames[1]->hostTime(), 1'000'000'000 / 30);
  EXPECT_NEAR(double(got.frames[0]->hostTime()), double(hostTimeNow()), 1e9) << "on the monotonic clock";
  cam->stopStreaming();
  EXPECT_FALSE(cam->isStreaming());
  EXPECT_FALSE(cam->step());
}

// Choosing a different format index restarts the stream, and so does unlocking after a duration
// change. A minimum duration of 1/15 s gives 15 fps, so steps are 66'666'666 ns apart.
TEST(SyntheticCamera, ANewFormatOrRateRestartsTheStream) {
  SyntheticCameraBackend backend({deskSetup()}, Pacing::stepped);
  auto cam = backend.syntheticCamera(0);
  Frames got;
  ASSERT_TRUE(cam->startStreaming(got.handler()));
  EXPECT_EQ(cam->streamStarts(), 1);
  cam->setActiveFormat(1);
  EXPECT_EQ(cam->streamStarts(), 2);
  ASSERT_TRUE(cam->lockForConfiguration());
  cam->setActiveMinFrameDuration({1, 15});
  cam->unlockForConfiguration();
  EXPECT_EQ(cam->streamStarts(), 3);
  EXPECT_DOUBLE_EQ(cam->currentFrameRate(), 15);
  cam->step();
  cam->step();
  ASSERT_EQ(got.count(), 2u);
  EXPECT_EQ(got.frames[0]->width(), 320);
  EXPECT_EQ(got.frames[1]->hostTime() - got.frames[0]->hostTime(), 1'000'000'000 / 15);
  cam->setActiveFormat(1);  // the same: nothing restarts
  EXPECT_EQ(cam->streamStarts(), 3);
  cam->setActiveFormat(0);
  EXPECT_DOUBLE_EQ(cam->currentFrameRate(), 30) << "a new format drops the old duration";
}

// Mean absolute difference of the colour channels.
double meanDifference(const PixelBuffer& a, const PixelBuffer& b) {
  // Alpha is skipped (every fourth byte) and the sum is divided by pixels times 3; for 640x480
  // that is 921'600 samples. `b` is read at `a`'s size.
  double total = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width() * 4; ++x)
      if (x % 4 != 3) total += std::abs(int(a.row(y)[x]) - int(b.row(y)[x]));
  return total / (double(a.width()) * a.height() * 3);
}

// An MJPEG camera cycles through kMjpegPictures stored pictures, so frame i shows index i %
// kMjpegPictures. Running two frames past one cycle checks the wrap.
TEST(SyntheticCamera, AnMjpegCameraServesItsPicturesDecodedInTurn) {
  SyntheticCameraSetup setup = deskSetup();
  setup.mjpeg = true;
  SyntheticCameraBackend backend({setup}, Pacing::stepped);
  auto cam = backend.syntheticCamera(0);
  EXPECT_EQ(cam->formats().front().pixelFormat, CameraPixelFormat::mjpeg);
  Frames got;
  ASSERT_TRUE(cam->startStreaming(got.handler()));
  const int n = SyntheticCamera::kMjpegPictures + 2;
  for (int i = 0; i < n; ++i) ASSERT_TRUE(cam->step());
  ASSERT_EQ(got.count(), std::size_t(n));
  auto plain = PixelBuffer::make(640, 480);
  for (int i = 0; i < n; ++i) {
    const PixelBuffer& frame = *got.frames[std::size_t(i)];
    ASSERT_EQ(frame.width(), 640);
    ASSERT_EQ(frame.height(), 480);
    EXPECT_EQ(readSyntheticFrameIndex(frame), i % SyntheticCamera::kMjpegPictures) << i;
    // The clean drawing of the same index is the yardstick: under 6 per channel on average allows
    // noise and compression, but no other picture.
    drawSyntheticFrame(*plain, std::uint64_t(i % SyntheticCamera::kMjpegPictures));
    // Noise and the codec's loss, no more: the picture is the synthetic one.
    EXPECT_LT(meanDifference(frame, *plain), 6.0) << i;
    EXPECT_EQ(frame.row(0)[3], 255) << "opaque";
  }
  EXPECT_GT(meanDifference(*got.frames[0], *got.frames[1]), 0.5) << "each picture has noise of its own";
  // Frame kMjpegPictures must match frame 0 byte for byte.
  const auto first = got.frames[0]->bytes();
  const auto again = got.frames[SyntheticCamera::kMjpegPictures]->bytes();
  EXPECT_TRUE(std::equal(first.begin(), first.end(), again.begin())) << "replayed, not made anew";
  // After a format change the next frame is 320 wide.
  cam->setActiveFormat(1);
  ASSERT_TRUE(cam->step());
  EXPECT_EQ(got.frames.back()->width(), 320) << "a new size has pictures of its own";
}

// At 100 fps, 300 ms would give about 30 frames; 10 to 40 leaves room for the scheduler. After
// stopStreaming returns, a further 50 ms must bring no frame.
TEST(SyntheticCamera, RealTimeRunsAtItsRateOnItsOwnThread) {
  SyntheticCameraBackend backend({{"Fast", {{64, 48}}, {{100, 100}}}}, Pacing::realTime);
  auto cam = backend.syntheticCamera(0);
  Frames got;
  // Starts true and is cleared if any frame arrives on the test's own thread; atomic because the
  // camera's thread writes it.
  std::atomic<bool> otherThread{true};
  const auto caller = std::this_thread::get_id();
  ASSERT_TRUE(cam->startStreaming([&](PixelBufferRef f) {
    if (std::this_thread::get_id() == caller) otherThread = false;
    got.handler()(std::move(f));
  }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  cam->stopStreaming();
  const std::size_t n = got.count();
  EXPECT_GE(n, 10u);
  EXPECT_LE(n, 40u);
  EXPECT_TRUE(otherThread);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(got.count(), n) << "nothing after the stop returned";
}

// Each injected fault is switched off again before the next part, so one fault never affects a
// later check.
TEST(SyntheticCamera, FailureInjection) {
  SyntheticCameraBackend backend({deskSetup()}, Pacing::stepped);
  auto cam = backend.syntheticCamera(0);

  EXPECT_EQ(cam->inputError(), "");
  cam->setInputCreationFails(true);
  EXPECT_NE(cam->inputError(), "");
  cam->setInputCreationFails(false);

  EXPECT_TRUE(cam->supportsPreset(CaptureSessionPreset::size640x480));
  cam->setPresetRefused(CaptureSessionPreset::size640x480, true);
  EXPECT_FALSE(cam->supportsPreset(CaptureSessionPreset::size640x480));
  // Desk offers only 640x480 and 320x240, so 1280x720 is refused without any injected fault.
  EXPECT_FALSE(cam->supportsPreset(CaptureSessionPreset::size1280x720)) << "no such size anyway";

  cam->setLockFails(true);
  EXPECT_FALSE(cam->lockForConfiguration());
  cam->setLockFails(false);
  ASSERT_TRUE(cam->lockForConfiguration());

  // Both duration faults throw a PlatformException, one with kDurationFaultReason and one with no
  // reason at all. Neither leaves a duration behind.
  cam->setDurationFault(SyntheticCamera::DurationFault::throwWithReason);
  try {
    cam->setActiveMinFrameDuration({1, 30});
    ADD_FAILURE() << "no exception";
  } catch (const PlatformException& e) {
    EXPECT_EQ(e.reason(), std::string(SyntheticCamera::kDurationFaultReason));
  }
  cam->setDurationFault(SyntheticCamera::DurationFault::throwWithoutReason);
  try {
    cam->setActiveMaxFrameDuration({1, 30});
    ADD_FAILURE() << "no exception";
  } catch (const PlatformException& e) {
    EXPECT_EQ(e.reason(), std::nullopt);
  }
  EXPECT_FALSE(cam->activeMinFrameDuration().isValid()) << "nothing changed";
  cam->setDurationFault(SyntheticCamera::DurationFault::none);
  cam->setActiveMinFrameDuration({1, 30});
  EXPECT_EQ(cam->activeMinFrameDuration(), (FrameDuration{1, 30}));
  cam->unlockForConfiguration();
  // Setting a duration needs the configuration lock; after unlocking it throws.
  EXPECT_THROW(cam->setActiveMinFrameDuration({1, 25}), PlatformException) << "not locked";

  Frames got;
  ASSERT_TRUE(cam->startStreaming(got.handler()));
  // Removing a streaming camera stops it for good. Steps, locks and restarts fail, an input error
  // is reported, and the backend neither lists it nor finds it by ID.
  backend.removeCamera("synthetic-1");
  EXPECT_FALSE(cam->step());
  EXPECT_FALSE(cam->isStreaming());
  EXPECT_FALSE(cam->lockForConfiguration());
  EXPECT_NE(cam->inputError(), "");
  EXPECT_FALSE(cam->startStreaming(got.handler()));
  EXPECT_TRUE(backend.discoverCameras().empty());
  EXPECT_EQ(backend.camera("synthetic-1"), nullptr);
}

}  // namespace
}  // namespace cw::test
