// The frame path on a recording model over fakes: each test thread call of the sample sink
// plays the processing queue; `main` and `processing` are stepped by hand.
#include "app/capture/FramePath.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <deque>
#include <set>
#include <vector>

#include "platform/vcam/ProviderConnection.h"
#include "tests/capture/detail/RecordingFixture.h"
#include "tests/fakes/TestImages.h"

namespace cw::test {
namespace {

// Keeps every frame it is sent, so a test can count them and read their pixels.
class FakeVirtualCameraSink final : public VirtualCameraFrameSink {
 public:
  std::vector<CameraImageRef> frames;
  void send(CameraImageRef frame) override { frames.push_back(std::move(frame)); }
};

// Holds frames as the connection does: the one waiting for the extension's request and the last
// ones sent, which the extension and its readers may still read.
class HoldingVirtualCameraSink final : public VirtualCameraFrameSink {
 public:
  std::deque<CameraImageRef> held;
  std::set<ino_t> files;
  // files records the inode of each frame's memory file, so its size counts the distinct files the
  // path used. A frame whose fstat fails is held but not counted.
  void send(CameraImageRef frame) override {
    struct stat st {};
    if (::fstat(frame->memfd(), &st) == 0) files.insert(st.st_ino);
    held.push_back(std::move(frame));
    while (held.size() > vcam::ProviderConnection::kRetainedBuffers + 1) held.pop_front();
  }
};

// Black with a white 6 x 6 marker at (x, y).
PixelBufferRef markedFrame(int w, int h, int x, int y, HostTime time = 1) {
  // Each row sets 24 bytes, six pixels of four bytes, starting at byte x * 4. The marker therefore
  // needs x + 6 <= w and y + 6 <= h.
  auto f = uniformImage(w, h, 0, 0, 0);
  for (int row = y; row < y + 6; ++row) std::memset(f->mutableRow(row) + x * 4, 255, 24);
  f->setHostTime(time);
  return f;
}

class FramePathTest : public RecordingFixture {
 protected:
  std::unique_ptr<RecordingModel> model = make();
  // The model's sample sink is expected to be a FramePath; SetUp fails the test when the cast
  // gives null.
  std::shared_ptr<FramePath> path = std::dynamic_pointer_cast<FramePath>(model->sampleSink());
  FakeVirtualCameraSink sink;
  int publications = 0;
  // Counts every publication of the current frame. The delivery made on subscribing is cleared
  // again in SetUp.
  Cancellable counting = model->currentFrame().changes().sink([this](const CameraImageRef&) { ++publications; });

  void SetUp() override {
    ASSERT_TRUE(path);
    publications = 0;  // the current value's first delivery
  }
};

// Worked case: the 1920x1080 marker at (600, 300) has its centre at (603, 303), which maps by 2/3
// to (402, 202) in the 1280x720 output. The 640x480 marker at (200, 120) maps by 2 and 1.5 to
// (406, 184). The second check looks at int(8 * fx) + 2 pixels to the right, past the marker, and
// expects black in the green byte.
TEST_F(FramePathTest, EachCameraShapeGivesItsAspectRatioAndAFrameStretchedToFill) {
  struct Case {
    int w, h, x, y;
    double aspect, fx, fy;
  } cases[] = {{1920, 1080, 600, 300, 16.0 / 9, 2.0 / 3, 2.0 / 3}, {640, 480, 200, 120, 4.0 / 3, 2.0, 1.5}};
  path->setVirtualCameraSink(&sink);
  model->setVirtualCameraEnabled(true);
  for (const Case& c : cases) {
    sink.frames.clear();
    path->didOutputVideoFrame(markedFrame(c.w, c.h, c.x, c.y, 77));
    main.runUntilIdle();
    EXPECT_DOUBLE_EQ(model->frameAspectRatio()(), c.aspect);
    ASSERT_EQ(sink.frames.size(), 1u);
    const CameraImage& out = *sink.frames[0];
    EXPECT_EQ(out.width(), 1280);
    EXPECT_EQ(out.height(), 720);
    EXPECT_EQ(out.backing(), PixelBuffer::Backing::memfd) << "it crosses to the extension";
    EXPECT_EQ(out.hostTime(), 77);
    const int cx = int((c.x + 3) * c.fx), cy = int((c.y + 3) * c.fy);
    EXPECT_GT(out.row(cy)[cx * 4 + 1], 200) << c.w;
    EXPECT_LT(out.row(cy)[(cx + int(8 * c.fx) + 2) * 4 + 1], 10) << c.w;
  }
}

// Frame i carries time i + 1. After each send, the held frames must carry consecutive times ending
// at i + 1; a frame whose memory was refilled would show a later time. The path should need only a
// few memory files for 151 frames.
TEST_F(FramePathTest, FramesHeldByTheConnectionAreNeverRefilledAndTheRestAreReused) {
  HoldingVirtualCameraSink holding;
  path->setVirtualCameraSink(&holding);
  model->setVirtualCameraEnabled(true);
  for (int i = 0; i < 151; ++i) {
    path->didOutputVideoFrame(markedFrame(640, 360, (i * 7) % 600, 100, i + 1));
    // A frame still held keeps its picture: no later one lands in its memory.
    for (std::size_t k = 0; k < holding.held.size(); ++k)
      ASSERT_EQ(holding.held[k]->hostTime(), i + 1 - static_cast<int>(holding.held.size() - 1 - k)) << "frame " << i;
  }
  EXPECT_EQ(path->virtualCameraFramesMade(), 151u);
  EXPECT_LE(holding.files.size(), vcam::ProviderConnection::kRetainedBuffers + 3)
      << "a handful of memory files for 151 frames";
}

// A sink and the enabled switch are both required; with either one missing, no virtual-camera
// buffer is made.
TEST_F(FramePathTest, VirtualCameraOnWithoutAConnectorMakesNoBuffer) {
  model->setVirtualCameraEnabled(true);
  path->didOutputVideoFrame(markedFrame(640, 480, 10, 10));
  EXPECT_EQ(path->virtualCameraFramesMade(), 0u);
  // Off again with a sink: still none.
  path->setVirtualCameraSink(&sink);
  model->setVirtualCameraEnabled(false);
  path->didOutputVideoFrame(markedFrame(640, 480, 10, 10));
  EXPECT_TRUE(sink.frames.empty());
  EXPECT_EQ(path->virtualCameraFramesMade(), 0u);
}

// The studio preset changes the picture. After switching off, main is advanced by a tenth of a
// second and processing is drained, and by then the snapshot must be gone. The same input must
// then come out with identical pixels.
TEST_F(FramePathTest, EnhancementOffClearsTheSnapshotWithinATenthAndFramesPassUnchanged) {
  CameraEnhancementModel enhancement{*prefs};
  enhancement.setPreset(CameraPreset::studio);
  enhancement.setIsEnabled(true);
  model->enhancementModel = &enhancement;
  model->startEnhancementTimer();
  processing.runUntilIdle();
  const PixelBufferRef input = randomImage(320, 180, 5);
  path->didOutputVideoFrame(input);
  main.runUntilIdle();
  EXPECT_FALSE(samePixels(*model->currentFrame()(), *input)) << "studio changes the picture";

  enhancement.setIsEnabled(false);
  main.advance(durationFromSeconds(0.1));
  processing.runUntilIdle();
  EXPECT_EQ(path->enhancementSnapshot(), std::nullopt);
  path->didOutputVideoFrame(input);
  main.runUntilIdle();
  ASSERT_TRUE(model->currentFrame()());
  EXPECT_TRUE(samePixels(*model->currentFrame()(), *input));
}

// Ten frames sent while main is stalled leave one pending task. Running it publishes once, with
// the newest frame.
TEST_F(FramePathTest, OnePublicationAFrameAndAStalledMainQueueHoldsJustOne) {
  path->didOutputVideoFrame(markedFrame(640, 480, 0, 0));
  main.runUntilIdle();
  EXPECT_EQ(publications, 1);

  std::vector<PixelBufferRef> sent;
  for (int i = 0; i < 10; ++i) {
    sent.push_back(markedFrame(640, 480, 6 * i, 0, 100 + i));
    path->didOutputVideoFrame(sent.back());
  }
  EXPECT_EQ(main.pendingCount(), 1u) << "the newest frame replaces the waiting one";
  main.runUntilIdle();
  EXPECT_EQ(publications, 2);
  EXPECT_EQ(model->currentFrame()(), sent.back());
}

// The recorder gets frames and audio only while writing. The frame arrives as the same pointer,
// with the camera's size and the frame's host time; audio sent earlier was dropped.
TEST_F(FramePathTest, TheRecorderGetsTheSharedPictureWhileWritingAndAudioOnlyThen) {
  auto audio = std::make_shared<AudioSampleBuffer>(AudioSampleBuffer{std::vector<float>(1024), 1024, 1, 48000, 5});
  const PixelBufferRef frame = markedFrame(1280, 720, 0, 0, 42);
  path->didOutputVideoFrame(frame);
  path->didOutputAudioBuffer(audio);
  EXPECT_TRUE(recorder.frames.empty());
  EXPECT_TRUE(recorder.audio.empty()) << "dropped while nothing is written";

  recorder.writing = true;
  path->didOutputVideoFrame(frame);
  path->didOutputAudioBuffer(audio);
  ASSERT_EQ(recorder.frames.size(), 1u);
  EXPECT_EQ(recorder.frames[0].frame, frame) << "no copy: enhancement is off";
  EXPECT_EQ(recorder.frames[0].cameraWidth, 1280);
  EXPECT_EQ(recorder.frames[0].cameraHeight, 720);
  EXPECT_EQ(recorder.frames[0].time, 42);
  EXPECT_EQ(recorder.audio.size(), 1u);
}

// Frames reach the sink during didOutputVideoFrame itself, with no queue run. After unlinking with
// nullptr, only the first frame is there.
TEST_F(FramePathTest, NoFrameReachesASinkOnceItIsUnlinked) {
  path->setVirtualCameraSink(&sink);
  model->setVirtualCameraEnabled(true);
  path->didOutputVideoFrame(markedFrame(640, 480, 0, 0));
  path->setVirtualCameraSink(nullptr);
  path->didOutputVideoFrame(markedFrame(640, 480, 0, 0));
  EXPECT_EQ(sink.frames.size(), 1u);
}

// A frame the camera decoded reduced stands for the camera's full picture: the previews get it
// with the camera's aspect ratio, the recorder and the virtual camera never do, and the next
// full-size frame reaches both.
TEST_F(FramePathTest, AReducedFrameReachesThePreviewsOnly) {
  path->setVirtualCameraSink(&sink);
  model->setVirtualCameraEnabled(true);
  recorder.writing = true;
  // 1/8 of 1918 x 1078 rounds up to 240 x 135, whose own ratio is not the camera's.
  auto reduced = markedFrame(240, 135, 0, 0, 7);
  // The const cast allows marking the frame as reduced. The previews' aspect ratio then comes from
  // the full size: 1918 / 1078 is about 1.7792, while 240 / 135 is about 1.7778.
  std::const_pointer_cast<PixelBuffer>(reduced)->setFullSize(1918, 1078);
  path->didOutputVideoFrame(reduced);
  main.runUntilIdle();
  EXPECT_EQ(model->currentFrame()(), reduced);
  EXPECT_DOUBLE_EQ(model->frameAspectRatio()(), 1918.0 / 1078.0);
  EXPECT_TRUE(recorder.frames.empty());
  EXPECT_TRUE(sink.frames.empty());
  EXPECT_EQ(path->virtualCameraFramesMade(), 0u);

  // The next full-size frame reaches the recorder with the camera's own width, and the virtual
  // camera as a 1280x720 picture with the frame's host time.
  const PixelBufferRef full = markedFrame(1918, 1078, 600, 300, 8);
  path->didOutputVideoFrame(full);
  main.runUntilIdle();
  EXPECT_EQ(model->currentFrame()(), full);
  ASSERT_EQ(recorder.frames.size(), 1u);
  EXPECT_EQ(recorder.frames[0].frame, full);
  EXPECT_EQ(recorder.frames[0].cameraWidth, 1918);
  ASSERT_EQ(sink.frames.size(), 1u);
  EXPECT_EQ(sink.frames[0]->width(), 1280);
  EXPECT_EQ(sink.frames[0]->hostTime(), 8);
}

}  // namespace
}  // namespace cw::test
