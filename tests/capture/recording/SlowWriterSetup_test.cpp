// A writer slow to set up, in the real recording path: a real-time synthetic camera
// through the capture session into the recorder, and the FFmpeg writer made to wait before it
// starts, as a loaded machine's encoder open does for longer than a few frame periods. The
// movie is decoded with ffmpeg and each picture's index read back. Skipped when FFmpeg's tools
// are not installed.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include "app/capture/recording/MovieFileRecorder.h"
#include "platform/foundation/SerialQueue.h"
#include "platform/media/CaptureDataOutput.h"
#include "platform/media/CaptureDeviceInput.h"
#include "platform/media/FfmpegMovieWriter.h"
#include "platform/media/MediaCaptureSession.h"
#include "platform/media/SyntheticCameraBackend.h"
#include "platform/media/SyntheticFrame.h"
#include "tests/fakes/ScratchFolder.h"
#include "tests/fakes/ToolOutput.h"

namespace cw::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kWidth = 640, kHeight = 360;
// 20 fps leaves each frame 50 ms on a loaded machine, where a frame that waits longer than one
// period is dropped by the camera output as late, setup or not.
constexpr int kFPS = 20;
// Four frame periods; with the real setup still within the frames held.
constexpr auto kSetupWait = 200ms;
// The pictures checked: the setup's time and a few beyond it.
constexpr int kFramesChecked = 10;

// The FFmpeg writer, waiting before it opens its encoders.
class SlowStartWriter final : public MovieWriter {
 public:
  explicit SlowStartWriter(std::unique_ptr<MovieWriter> inner) : inner_(std::move(inner)) {}
  [[nodiscard]] MovieWriterStatus status() const override { return inner_->status(); }
  [[nodiscard]] std::string errorDescription() const override { return inner_->errorDescription(); }
  bool addVideoInput(const MovieVideoSettings& s) override { return inner_->addVideoInput(s); }
  bool addAudioInput(const MovieAudioSettings& s) override { return inner_->addAudioInput(s); }
  bool startWriting() override {
    std::this_thread::sleep_for(kSetupWait);
    return inner_->startWriting();
  }
  void startSession(HostTime t) override { inner_->startSession(t); }
  [[nodiscard]] bool isReadyForMoreMediaData(MovieTrack track) const override {
    return inner_->isReadyForMoreMediaData(track);
  }
  [[nodiscard]] PixelBufferPool* pixelBufferPool() override { return inner_->pixelBufferPool(); }
  bool appendVideo(PixelBufferRef frame, HostTime time) override { return inner_->appendVideo(std::move(frame), time); }
  bool appendAudio(AudioSamples samples) override { return inner_->appendAudio(std::move(samples)); }
  void markAsFinished(MovieTrack track) override { inner_->markAsFinished(track); }
  void finishWriting(std::function<void()> completion) override { inner_->finishWriting(std::move(completion)); }
  [[nodiscard]] bool hasPlayableFile() const override { return inner_->hasPlayableFile(); }

 private:
  std::unique_ptr<MovieWriter> inner_;
};

class SlowStartWriterMaker final : public MovieWriterMaker {
 public:
  [[nodiscard]] std::unique_ptr<MovieWriter> make(const fs::path& path, std::string& error) override {
    auto inner = ffmpeg_.make(path, error);
    return inner ? std::make_unique<SlowStartWriter>(std::move(inner)) : nullptr;
  }

 private:
  FfmpegMovieWriterMaker ffmpeg_;
};

// The synthetic index each of the movie's first `count` pictures shows, in order.
std::vector<int> pictureIndices(const fs::path& movie, int count) {
  const ToolResult r = runTool({"ffmpeg", "-v", "error", "-i", movie.string(), "-map", "0:v:0", "-fps_mode",
                                "passthrough", "-frames:v", std::to_string(count), "-f", "rawvideo", "-pix_fmt",
                                "gray", "-"},
                               60);
  std::vector<int> indices;
  if (r.status != 0) {
    ADD_FAILURE() << "ffmpeg: " << r.err;
    return indices;
  }
  const std::size_t pictureBytes = std::size_t(kWidth) * kHeight;
  for (std::size_t at = 0; at + pictureBytes <= r.out.size(); at += pictureBytes) {
    const auto index = readSyntheticFrameIndexFromLuma(reinterpret_cast<const std::uint8_t*>(r.out.data() + at),
                                                       kWidth, kHeight, kWidth);
    indices.push_back(index ? int(*index) : -1);
  }
  return indices;
}

TEST(SlowWriterSetup, EveryFrameButTheOneThatSetTheWriterUpIsInTheMovieInOrder) {
  if (runTool({"ffmpeg", "-version"}, 30).status != 0) GTEST_SKIP() << "ffmpeg is not installed";
  ScratchFolder scratch("cw-slow-setup");
  SyntheticCameraBackend cameras({{"Desk", {{kWidth, kHeight}}, {{1, kFPS}}}}, SyntheticCamera::Pacing::realTime);

  SlowStartWriterMaker writers;
  SerialQueue processing("com.cuewright.test.videoProcessing");
  // After what its work uses, so it has ended before they go.
  SerialQueue setup("com.cuewright.test.movieWriterSetup");
  MovieFileRecorder recorder(processing, setup, writers);
  std::optional<int> setupFrame;  // the first frame the recorder was given: processing queue

  MediaCaptureSession session;
  auto video = std::make_shared<VideoDataOutput>();
  video->setSampleBufferDelegate(
      [&](PixelBufferRef frame) {
        if (!recorder.isWritingFrames()) return;
        if (!setupFrame) {
          const auto index = readSyntheticFrameIndex(*frame);
          setupFrame = index ? int(*index) : -1;
        }
        recorder.writeVideoFrame(frame, frame->width(), frame->height(), frame->hostTime());
      },
      processing);
  session.beginConfiguration();
  session.addInput(CaptureDeviceInput::make(cameras.syntheticCamera(0)));
  session.addOutput(video);
  session.commitConfiguration();
  session.startRunning();
  std::this_thread::sleep_for(300ms);

  std::promise<RecordingEnd> ended;
  const fs::path movie = scratch.path() / "slow-setup.mov";
  recorder.arm(movie, {.writerFailed = [](std::string) {},
                       .ended = [&](RecordingEnd end) { ended.set_value(std::move(end)); },
                       .targetFPS = [] { return double(kFPS); }});
  std::this_thread::sleep_for(1200ms);
  recorder.finish();
  auto endFuture = ended.get_future();
  ASSERT_EQ(endFuture.wait_for(30s), std::future_status::ready);
  const RecordingEnd end = endFuture.get();
  session.stopRunning();
  processing.sync();
  ASSERT_EQ(end.kind, RecordingEnd::Kind::finished) << end.error.value_or("");
  ASSERT_TRUE(setupFrame && *setupFrame >= 0);

  const std::vector<int> indices = pictureIndices(movie, kFramesChecked);
  ASSERT_EQ(indices.size(), std::size_t(kFramesChecked));
  std::vector<int> expected;
  for (int i = 1; i <= kFramesChecked; ++i) expected.push_back(*setupFrame + i);
  EXPECT_EQ(indices, expected) << "the frames that came while the writer was set up are kept, in order";
}

}  // namespace
}  // namespace cw::test
