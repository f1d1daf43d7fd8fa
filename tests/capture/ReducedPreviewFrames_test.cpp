// The eyeline alone on the real camera layer: a stepped synthetic MJPEG camera through the
// capture session and its controller into the recording model, with studio enhancement. While
// only a preview uses the camera its frames come reduced; a recording (the real recorder and
// FFmpeg writer, read back with ffprobe and ffmpeg) and the virtual camera get the full picture.
// The movie test is skipped when FFmpeg's tools are not installed.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/capture/CaptureSessionController.h"
#include "app/capture/FramePath.h"
#include "app/capture/RecordingModel.h"
#include "app/capture/devices/SystemCaptureDevices.h"
#include "app/capture/enhancement/CameraEnhancementModel.h"
#include "app/capture/recording/MovieFileRecorder.h"
#include "platform/foundation/SerialQueue.h"
#include "platform/foundation/VirtualScheduler.h"
#include "platform/media/FfmpegMovieWriter.h"
#include "platform/media/MediaCaptureSession.h"
#include "platform/media/SyntheticCameraBackend.h"
#include "platform/media/SyntheticFrame.h"
#include "platform/media/filters/StretchScaler.h"
#include "tests/capture/detail/CaptureFakes.h"
#include "tests/fakes/FakeMicrophones.h"
#include "tests/fakes/FakeWallClock.h"
#include "tests/fakes/MovieReaders.h"
#include "tests/fakes/ScratchFolder.h"
#include "tests/fakes/ToolOutput.h"

namespace cw::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class FramesSeen final : public VirtualCameraFrameSink {
 public:
  std::vector<CameraImageRef> frames;
  void send(CameraImageRef frame) override { frames.push_back(std::move(frame)); }
};

class ReducedPreviewFrames : public ::testing::Test {
 protected:
  ScratchFolder scratch{"cw-reduced-preview"};
  std::unique_ptr<Preferences> prefs = Preferences::inMemory();
  VirtualScheduler main;
  VirtualScheduler sessionQueue;
  SerialQueue processing{"com.cuewright.test.videoProcessing"};
  SerialQueue writerSetup{"com.cuewright.test.movieWriterSetup"};
  FakeWallClock wall;
  FakeMicrophones mics{std::vector<std::pair<std::string, std::string>>{}};
  FakeCaptureAccess access;
  FakeSaveFolder folder;
  FfmpegMovieWriterMaker writers;
  MovieFileRecorder recorder{processing, writerSetup, writers};
  MediaCaptureSession session;
  std::unique_ptr<SyntheticCameraBackend> cameras;
  std::unique_ptr<SystemCaptureDevices> devices;
  std::unique_ptr<CaptureSessionController> controller;
  std::unique_ptr<CameraEnhancementModel> enhancement;
  std::unique_ptr<RecordingModel> model;
  int preview = -1;

  void TearDown() override {
    if (model) {
      model->stopSession();
      sessionQueue.runUntilIdle();
    }
    processing.sync();
    writerSetup.sync();
    processing.sync();
  }

  // The model with the eyeline on at `width` x `height` MJPEG, one preview of `shown` pixels.
  void startEyeline(int width, int height, FrameSize shown) {
    cameras = std::make_unique<SyntheticCameraBackend>(
        std::vector<SyntheticCameraSetup>{{"Webcam", {{width, height}}, {{1, 30}}, true}},
        SyntheticCamera::Pacing::stepped);
    devices = std::make_unique<SystemCaptureDevices>(*cameras, mics);
    controller = std::make_unique<CaptureSessionController>(
        CaptureSessionController::Services{sessionQueue, processing, session, *cameras, mics});
    folder.initial = scratch.path() / "saved";
    fs::create_directories(folder.initial);
    model = std::make_unique<RecordingModel>(RecordingModel::Services{
        *prefs, main, processing, wall, *devices, access, *controller, recorder, folder, scratch.path() / "recordings",
        std::make_unique<VideoProcessor>(2)});
    controller->setSampleSink(model->sampleSink());
    enhancement = std::make_unique<CameraEnhancementModel>(*prefs);
    enhancement->setIsEnabled(true);
    enhancement->setPreset(CameraPreset::studio);
    model->enhancementModel = enhancement.get();
    model->requestCaptureAccess([](bool) {});
    ASSERT_TRUE(access.answer(true));
    main.runUntilIdle();
    ASSERT_TRUE(access.answer(true));
    main.runUntilIdle();
    preview = model->addPreview();
    model->setPreviewSize(preview, shown);
    model->startEyeline();
    sessionQueue.runUntilIdle();
    main.runUntilIdle();  // the rate and the first enhancement snapshot
    sessionQueue.runUntilIdle();
    processing.sync();
    ASSERT_TRUE(camera()->isStreaming());
  }
  std::shared_ptr<SyntheticCamera> camera() { return cameras->syntheticCamera(0); }
  // One camera frame through the frame path; the one the previews show then.
  CameraImageRef nextFrame() {
    EXPECT_TRUE(camera()->step());
    processing.sync();
    main.runUntilIdle();
    return model->currentFrame()();
  }
};

TEST_F(ReducedPreviewFrames, ARecordingStartedWhileTheEyelineRunsReducedIsFullSizeFromItsFirstPicture) {
  if (runTool({"ffprobe", "-version"}, 30).status != 0 || runTool({"ffmpeg", "-version"}, 30).status != 0)
    GTEST_SKIP() << "FFmpeg's tools are not installed";
  startEyeline(1280, 720, {600, 200});
  for (int i = 0; i < 3; ++i) {
    const CameraImageRef shown = nextFrame();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->width(), 640) << "half the camera covers the preview";
    EXPECT_TRUE(shown->isReduced());
  }
  EXPECT_DOUBLE_EQ(model->frameAspectRatio()(), 16.0 / 9.0);

  model->startRecording();
  ASSERT_TRUE(model->isRecording()());
  constexpr int kRecorded = 20;
  for (int i = 0; i < kRecorded; ++i) {
    const CameraImageRef shown = nextFrame();
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->isReduced()) << i;
    writerSetup.sync();
    std::this_thread::sleep_for(16ms);  // a 60 fps camera's pace, which the writer keeps up with
  }
  model->stopRecording();
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (model->hasRecordingInFlight() && std::chrono::steady_clock::now() < deadline) {
    processing.sync();
    writerSetup.sync();
    main.runUntilIdle();
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_FALSE(model->hasRecordingInFlight()) << "the recording did not end within a minute";
  ASSERT_TRUE(model->lastSavedURL()()) << model->lastRecordingError()().value_or("");
  const fs::path movie = *model->lastSavedURL()();

  const auto info = probeMovie(movie);
  const auto* video = movieStream(info, "video");
  ASSERT_NE(video, nullptr) << info.dump();
  EXPECT_EQ(video->value("width", 0), 1280);
  EXPECT_EQ(video->value("height", 0), 720);
  // Every picture is a whole camera frame, in order: none made from a reduced one. A writer
  // that falls behind drops frames rather than queue them (by design), so on a loaded machine
  // a picture may be one or two frames on from the one before it.
  const ToolResult decoded = runTool({"ffmpeg", "-v", "error", "-i", movie.string(), "-map", "0:v:0", "-fps_mode",
                                      "passthrough", "-f", "rawvideo", "-pix_fmt", "gray", "-"},
                                     60);
  ASSERT_EQ(decoded.status, 0) << decoded.err;
  const std::size_t pictureBytes = 1280 * 720;
  ASSERT_GE(decoded.out.size(), pictureBytes * (kRecorded - 2));
  std::optional<int> previous;
  for (std::size_t at = 0; at + pictureBytes <= decoded.out.size(); at += pictureBytes) {
    const auto index =
        readSyntheticFrameIndexFromLuma(reinterpret_cast<const std::uint8_t*>(decoded.out.data() + at), 1280, 720, 1280);
    ASSERT_TRUE(index) << "picture " << at / pictureBytes;
    if (previous) {
      const int step = (int(*index) - *previous + SyntheticCamera::kMjpegPictures) % SyntheticCamera::kMjpegPictures;
      EXPECT_TRUE(step >= 1 && step <= 3) << "picture " << at / pictureBytes << ": frame " << *index << " after "
                                          << *previous;
    }
    previous = int(*index);
  }

  const CameraImageRef after = nextFrame();
  ASSERT_TRUE(after);
  EXPECT_TRUE(after->isReduced()) << "the eyeline alone again";
}

TEST_F(ReducedPreviewFrames, TheVirtualCameraTurnedOnWhileReducedIsMadeFromFullSizeFrames) {
  startEyeline(1920, 1080, {480, 200});
  auto path = std::dynamic_pointer_cast<FramePath>(model->sampleSink());
  ASSERT_TRUE(path);
  FramesSeen sink;
  path->setVirtualCameraSink(&sink);
  const CameraImageRef reduced = nextFrame();
  ASSERT_TRUE(reduced);
  EXPECT_EQ(reduced->width(), 480) << "a quarter covers the preview";

  model->setVirtualCameraEnabled(true);
  for (int i = 0; i < 3; ++i) {
    const CameraImageRef shown = nextFrame();
    ASSERT_TRUE(shown);
    ASSERT_FALSE(shown->isReduced());
    ASSERT_EQ(sink.frames.size(), std::size_t(i + 1));
    const CameraImage& sent = *sink.frames.back();
    EXPECT_EQ(sent.width(), 1280);
    EXPECT_EQ(sent.height(), 720);
    // The stretch of the full-size enhanced picture the previews show, byte for byte.
    auto expected = PixelBuffer::make(1280, 720);
    filters::StretchScaler().scale(*shown, *expected);
    const auto a = sent.bytes(), b = expected->bytes();
    EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin())) << i;
  }
  path->setVirtualCameraSink(nullptr);
  model->setVirtualCameraEnabled(false);
  const CameraImageRef again = nextFrame();
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->isReduced());
}

}  // namespace
}  // namespace cw::test
