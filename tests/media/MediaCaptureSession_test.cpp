// The capture session over stepped synthetic cameras and fake microphones: transactions,
// presets and the camera's format, opening and closing devices, swaps while running, and
// delivery to the data outputs on their queue.
#include <gtest/gtest.h>

#include <thread>

#include "platform/foundation/Log.h"
#include "platform/foundation/VirtualScheduler.h"
#include "platform/media/MediaCaptureSession.h"
#include "platform/media/SyntheticCameraBackend.h"
#include "platform/media/SyntheticFrame.h"
#include "tests/fakes/FakeMicrophones.h"

namespace cw::test {
namespace {

using P = CaptureSessionPreset;

// Desk offers 1920x1080 and 1280x720, Small only 640x480. Stepped pacing makes a camera produce a
// frame only when step() is called. Both data outputs deliver on `processing`, which tests drain
// by hand, so nothing reaches `frames` or `buffers` until processing.runUntilIdle().
class MediaCaptureSessionTest : public ::testing::Test {
 protected:
  SyntheticCameraBackend cameras{{{"Desk", {{1920, 1080}, {1280, 720}}, {{1, 30}}},
                                  {"Small", {{640, 480}}, {{1, 30}}}},
                                 SyntheticCamera::Pacing::stepped};
  FakeMicrophones mics{{{"mic-a", "Desk Microphone"}, {"mic-b", "Headset"}}};
  VirtualScheduler processing;
  MediaCaptureSession session;
  std::shared_ptr<VideoDataOutput> video = std::make_shared<VideoDataOutput>();
  std::shared_ptr<AudioDataOutput> audio = std::make_shared<AudioDataOutput>();
  std::vector<PixelBufferRef> frames;
  std::vector<AudioSampleBufferRef> buffers;

  // Each call returns the backend's camera at that index, so state seen through one call is seen
  // through the next.
  std::shared_ptr<SyntheticCamera> desk() { return cameras.syntheticCamera(0); }
  std::shared_ptr<SyntheticCamera> small() { return cameras.syntheticCamera(1); }

  void SetUp() override {
    video->setSampleBufferDelegate([this](PixelBufferRef f) { frames.push_back(std::move(f)); }, processing);
    audio->setSampleBufferDelegate([this](AudioSampleBufferRef b) { buffers.push_back(std::move(b)); }, processing);
  }

  // All changes are made in one transaction, so the preset's format reaches the camera only at
  // commit. The preset is set only if the session accepts it with the camera already added;
  // otherwise the default stays. A null camera or mic is skipped.
  void configure(std::shared_ptr<SyntheticCamera> camera, const char* mic, P preset) {
    session.beginConfiguration();
    if (camera) session.addInput(CaptureDeviceInput::make(std::move(camera)));
    if (mic) session.addInput(CaptureDeviceInput::make(mics.microphone(mic)));
    if (session.canSetSessionPreset(preset)) session.setSessionPreset(preset);
    session.addOutput(video);
    session.addOutput(audio);
    session.commitConfiguration();
  }
};

TEST_F(MediaCaptureSessionTest, OneInputAndOneOutputOfEachKind) {
  auto cam = CaptureDeviceInput::make(desk());
  auto other = CaptureDeviceInput::make(small());
  auto mic = CaptureDeviceInput::make(mics.microphone("mic-a"));
  ASSERT_TRUE(cam && other && mic);
  EXPECT_EQ(cam->mediaType(), CaptureMediaType::video);
  EXPECT_EQ(mic->mediaType(), CaptureMediaType::audio);
  session.addInput(cam);
  // At most one input per media type: neither the attached camera input nor a second camera can be
  // added.
  EXPECT_FALSE(session.canAddInput(*cam));
  EXPECT_FALSE(session.canAddInput(*other)) << "one camera";
  EXPECT_TRUE(session.canAddInput(*mic));
  session.addInput(mic);
  session.addOutput(video);
  // A second video output is refused while one is attached, but an output of the other kind is
  // accepted.
  EXPECT_FALSE(session.canAddOutput(*std::make_shared<VideoDataOutput>()));
  EXPECT_TRUE(session.canAddOutput(*audio));
  // Removing the camera input frees the video slot again.
  session.removeInput(cam);
  EXPECT_TRUE(session.canAddInput(*other));
  EXPECT_EQ(session.inputs().size(), 1u);
  // make() returns null for a null device of either kind.
  EXPECT_EQ(CaptureDeviceInput::make(std::shared_ptr<CameraDevice>()), nullptr);
  EXPECT_EQ(CaptureDeviceInput::make(std::shared_ptr<MicrophoneDevice>()), nullptr);
}

TEST_F(MediaCaptureSessionTest, ThePresetPicksTheCamerasFormatAtTheCommit) {
  session.beginConfiguration();
  session.addInput(CaptureDeviceInput::make(desk()));
  // Desk lists 1920x1080 and 1280x720, so 3840x2160 and 640x480 are refused, while high is
  // accepted.
  EXPECT_TRUE(session.canSetSessionPreset(P::size1280x720));
  EXPECT_FALSE(session.canSetSessionPreset(P::size3840x2160));
  EXPECT_FALSE(session.canSetSessionPreset(P::size640x480));
  EXPECT_TRUE(session.canSetSessionPreset(P::high));
  session.setSessionPreset(P::size1280x720);
  // Index 0 is Desk's first format, 1920x1080. Index 1, 1280x720, is chosen only when the
  // transaction commits.
  EXPECT_EQ(desk()->activeFormatIndex(), 0u) << "nothing before the commit";
  session.commitConfiguration();
  EXPECT_EQ(desk()->activeFormatIndex(), 1u);
  // Without an open transaction the preset applies at once: high picks index 0, the 1920x1080
  // format.
  session.setSessionPreset(P::high);  // outside a transaction: at once
  EXPECT_EQ(desk()->activeFormatIndex(), 0u);
  session.setSessionPreset(P::size3840x2160);
  EXPECT_EQ(session.sessionPreset(), P::high) << "a preset it cannot use is not set";
}

TEST_F(MediaCaptureSessionTest, RunningOpensTheDevicesAndStoppingClosesThem) {
  configure(desk(), "mic-a", P::size1280x720);
  EXPECT_FALSE(desk()->isStreaming());
  EXPECT_EQ(mics.lastInput("mic-a"), nullptr) << "nothing opens before the start";
  session.startRunning();
  EXPECT_TRUE(session.isRunning());
  EXPECT_TRUE(desk()->isStreaming());
  auto micInput = mics.lastInput("mic-a");
  ASSERT_NE(micInput, nullptr);
  EXPECT_TRUE(micInput->isRunning());
  EXPECT_EQ(micInput->lastPreferredId, "mic-a");

  desk()->step();
  // Captured times from the input, a stall between the buffers: carried over as they are.
  micInput->deliverConstant(0.5f, 5000.25);
  micInput->deliverConstant(0.25f, 5000.75);
  // Camera and microphone deliveries are queued on `processing`, not made inside step() or
  // deliverConstant().
  EXPECT_TRUE(frames.empty()) << "delivered on the outputs' queue";
  processing.runUntilIdle();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0]->width(), 1280);
  EXPECT_EQ(readSyntheticFrameIndex(*frames[0]), 0);
  ASSERT_EQ(buffers.size(), 2u);
  EXPECT_EQ(buffers[0]->frameCount, AudioInput::kFramesPerBuffer);
  EXPECT_EQ(buffers[0]->samples.front(), 0.5f);
  // 5000.25 s in nanoseconds is 5000'250'000'000.
  EXPECT_EQ(buffers[0]->hostTime, HostTime(5000'250'000'000)) << "the input's captured time, not the arrival";
  // The 0.5 s gap stays. The second time is not computed from the first buffer's time plus its
  // frame count.
  EXPECT_EQ(buffers[1]->hostTime, HostTime(5000'750'000'000)) << "the stall stays, the frames are not counted on";

  session.stopRunning();
  EXPECT_FALSE(session.isRunning());
  // Stopping closes the devices but keeps the inputs and outputs attached, so startRunning can
  // reopen them.
  EXPECT_FALSE(desk()->isStreaming()) << "the camera is closed, its light off";
  EXPECT_FALSE(micInput->isRunning());
  EXPECT_EQ(session.inputs().size(), 2u) << "inputs and outputs stay attached";
  EXPECT_EQ(session.outputs().size(), 2u);
}

TEST_F(MediaCaptureSessionTest, ASwapWhileRunningClosesTheOldCameraAndOpensTheNew) {
  configure(desk(), "mic-a", P::high);
  session.startRunning();
  session.beginConfiguration();
  // Inputs are swapped inside a transaction. The old camera keeps streaming until commit.
  for (const auto& input : session.inputs()) session.removeInput(input);
  session.addInput(CaptureDeviceInput::make(small()));
  session.addInput(CaptureDeviceInput::make(mics.microphone("mic-a")));
  EXPECT_TRUE(desk()->isStreaming()) << "nothing changes inside the transaction";
  session.commitConfiguration();
  EXPECT_FALSE(desk()->isStreaming());
  EXPECT_TRUE(small()->isStreaming());
  // mic-a is removed and added back in the same transaction, and only one audio input was ever
  // opened for it. So the commit did not close and reopen it.
  EXPECT_EQ(mics.inputs("mic-a").size(), 1u) << "the same microphone keeps streaming";
  // Small's only format is 640x480, so high resolves to it.
  EXPECT_EQ(small()->activeFormat()->width, 640);
}

TEST_F(MediaCaptureSessionTest, ACameraWithoutThePresetsSizeFallsBackToHigh) {
  configure(desk(), nullptr, P::size1920x1080);
  session.beginConfiguration();
  for (const auto& input : session.inputs()) session.removeInput(input);
  session.addInput(CaptureDeviceInput::make(small()));
  session.commitConfiguration();
  // At commit the session switches to high because Small has no 1920x1080 format.
  EXPECT_EQ(session.sessionPreset(), P::high);
}

TEST_F(MediaCaptureSessionTest, LateFramesAreDiscarded) {
  configure(desk(), nullptr, P::size1280x720);
  session.startRunning();
  // Three steps before any drain: frame 0 is queued, and frames 1 and 2 arrive while it still
  // waits, so both are dropped and counted.
  for (int i = 0; i < 3; ++i) desk()->step();
  processing.runUntilIdle();
  ASSERT_EQ(frames.size(), 1u) << "the two that came while the first still waited are dropped";
  EXPECT_EQ(readSyntheticFrameIndex(*frames[0]), 0);
  EXPECT_EQ(video->discardedFrames(), 2u);
  desk()->step();
  processing.runUntilIdle();
  ASSERT_EQ(frames.size(), 2u);
  // The next delivered frame is index 3: frame indices count every frame the camera made, the
  // dropped ones too.
  EXPECT_EQ(readSyntheticFrameIndex(*frames[1]), 3);
}

// The video output's size reaches the camera before each frame it makes: an MJPEG camera
// decodes reduced from the next frame on and full size again once the output asks for none;
// a camera that draws its frames keeps them full size.
TEST_F(MediaCaptureSessionTest, TheVideoOutputsSizeDecidesTheNextMjpegFramesSize) {
  // Unlike Desk and Small, this setup's last field is true. This is the camera whose frames come
  // out reduced below.
  SyntheticCameraSetup setup{"Webcam", {{1280, 720}}, {{1, 30}}, true};
  SyntheticCameraBackend webcams({setup}, SyntheticCamera::Pacing::stepped);
  auto webcam = webcams.syntheticCamera(0);
  configure(webcam, nullptr, P::high);
  session.startRunning();
  const auto next = [&](auto& camera) {
    camera->step();
    processing.runUntilIdle();
    return frames.back();
  };
  EXPECT_EQ(next(webcam)->width(), 1280);
  // The expected sizes match halving while both sides still cover the request. 1280x720 halves to
  // 640x360, which covers 600x200; halving again to 320 would not. For 300x100, a quarter,
  // 320x180, covers it, and an eighth, 160 wide, would not.
  video->setMaximumFrameSize({600, 200});
  const PixelBufferRef reduced = next(webcam);
  EXPECT_EQ(reduced->width(), 640);
  EXPECT_EQ(reduced->height(), 360);
  EXPECT_TRUE(reduced->isReduced());
  EXPECT_EQ(reduced->fullWidth(), 1280);
  EXPECT_EQ(reduced->fullHeight(), 720);
  // Set on another thread, as the application's main thread does.
  std::thread([&] { video->setMaximumFrameSize({300, 100}); }).join();
  EXPECT_EQ(next(webcam)->width(), 320);
  // An empty size removes the limit, and the next frame is full size again.
  video->setMaximumFrameSize({});
  const PixelBufferRef full = next(webcam);
  EXPECT_EQ(full->width(), 1280);
  EXPECT_FALSE(full->isReduced());

  session.stopRunning();
  session.beginConfiguration();
  for (const auto& input : session.inputs()) session.removeInput(input);
  auto drawn = desk();
  session.addInput(CaptureDeviceInput::make(drawn));
  session.commitConfiguration();
  session.startRunning();
  video->setMaximumFrameSize({300, 100});
  // Desk draws its frames, so a size limit leaves them at 1920 wide.
  EXPECT_EQ(next(drawn)->width(), 1920) << "drawn frames stay full size";
  EXPECT_FALSE(frames.back()->isReduced());
}

TEST_F(MediaCaptureSessionTest, DevicesThatFailLeaveTheSessionRunningWithoutThem) {
  configure(desk(), "mic-a", P::high);
  // From here on, make() returns null for Desk. The input added by configure() stays attached.
  desk()->setInputCreationFails(true);
  EXPECT_EQ(CaptureDeviceInput::make(desk()), nullptr);
  // The check below that Desk does not open shows this removal takes Desk away after it was added.
  cameras.removeCamera("synthetic-1");
  session.startRunning();
  EXPECT_TRUE(session.isRunning());
  EXPECT_FALSE(desk()->isStreaming()) << "a camera gone since it was added does not open";
  EXPECT_TRUE(mics.lastInput("mic-a")->isRunning());
}

TEST_F(MediaCaptureSessionTest, AMicrophoneThatDoesNotStartIsLeftOutAndSaidSo) {
  ScopedLogCapture log;
  // The next microphone start reports "device busy". The session must log it and run on with the
  // camera alone.
  mics.nextStart = AudioInputStart{AudioDeviceChoice::preferred, 0, std::nullopt, "device busy"};
  configure(desk(), "mic-b", P::high);
  session.startRunning();
  EXPECT_TRUE(session.isRunning());
  EXPECT_TRUE(desk()->isStreaming());
  ASSERT_NE(mics.lastInput("mic-b"), nullptr);
  EXPECT_FALSE(mics.lastInput("mic-b")->isRunning());
  EXPECT_TRUE(log.sink().contains("Microphone \"Headset\" did not start: device busy"));
  // The camera's open message gives its chosen size and pixel format.
  EXPECT_TRUE(log.sink().contains("Camera \"Desk\" opened: 1920x1080 BGRA"));
  session.stopRunning();
  EXPECT_TRUE(log.sink().contains("Camera \"Desk\" closed"));
}

TEST_F(MediaCaptureSessionTest, DestroyingARunningSessionClosesTheCamera) {
  {
    // This session is never stopped. Its destruction alone must close the camera.
    MediaCaptureSession temporary;
    temporary.addInput(CaptureDeviceInput::make(desk()));
    temporary.startRunning();
    EXPECT_TRUE(desk()->isStreaming());
  }
  EXPECT_FALSE(desk()->isStreaming());
}

}  // namespace
}  // namespace cw::test
