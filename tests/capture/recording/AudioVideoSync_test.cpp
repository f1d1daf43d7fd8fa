// Sound in step with the picture, through a private PulseAudio daemon: a pipe source fed in
// real time with beeps at known instants, and stalls of its feed before and during the
// recording; the capture session with a real-time synthetic camera and the PulseAudio
// microphone; the movie written by the FFmpeg writer and read back with ffprobe and ffmpeg.
// Skipped when PulseAudio or FFmpeg's tools are not installed.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <future>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/capture/recording/MovieFileRecorder.h"
#include "platform/foundation/SerialQueue.h"
#include "platform/media/CaptureDeviceInput.h"
#include "platform/media/FfmpegMovieWriter.h"
#include "platform/media/MediaCaptureSession.h"
#include "platform/media/PulseAudioMicrophones.h"
#include "platform/media/SyntheticCameraBackend.h"
#include "platform/media/SyntheticFrame.h"
#include "tests/fakes/MovieReaders.h"
#include "tests/fakes/PulseAudioDaemon.h"
#include "tests/fakes/ScratchFolder.h"
#include "tests/fakes/ToolOutput.h"

namespace cw::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// This must match the rate given to module-pipe-source below.
constexpr double kRate = 48000;
// 240 frames at 48 kHz is 5 ms, so each loop pass sleeps 5000 µs before writing.
constexpr std::size_t kChunkFrames = 240;      // 5 ms written at a time
constexpr std::size_t kBeepFrames = 2880;      // 60 ms
// Allowed gap between where a beep is heard and where it was made, measured against the picture.
constexpr double kTolerance = 0.020;           // seconds

// Writes the pipe source's fifo in real time: a quiet hum, a loud 1 kHz beep when asked, and
// nothing at all while stalled. Remembers when each beep's first sample went in.
class PipeFeed {
 public:
  explicit PipeFeed(const fs::path& fifo) {
    // Not blocking: once nothing records the source, the daemon stops reading the fifo.
    fd_ = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    // The writer thread starts only if the fifo opened; open() reports that to the test.
    if (fd_ >= 0) thread_ = std::thread([this] { run(); });
  }
  // done_ is set first so the loop ends after its current sleep; the join comes before close so
  // the thread never writes to a closed descriptor.
  ~PipeFeed() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] bool open() const { return fd_ >= 0; }
  void beep() { beepAsked_ = true; }
  // Blocks the calling thread for the stall's length, and the feed writes nothing meanwhile.
  void stall(std::chrono::milliseconds length) {
    stalled_ = true;
    std::this_thread::sleep_for(length);
    stalled_ = false;
  }
  // Returns a copy under the lock, since the feed thread may still be appending.
  [[nodiscard]] std::vector<HostTime> beeps() const {
    std::lock_guard lock(mutex_);
    return beeps_;
  }

 private:
  void run() {
    std::vector<float> chunk(kChunkFrames);
    std::uint64_t frame = 0;
    std::size_t beepLeft = 0;
    // Deadline pacing: each pass moves next on by one chunk's length, so sleep jitter does not
    // pile up.
    auto next = std::chrono::steady_clock::now();
    while (!done_) {
      next += std::chrono::microseconds(std::int64_t(1e6 * double(kChunkFrames) / kRate));
      std::this_thread::sleep_until(next);
      if (stalled_) {
        next = std::chrono::steady_clock::now();  // the feed resumes at its own pace after it
        continue;
      }
      // A beep starts only at a chunk boundary and only after the previous one has ended. A
      // request made during a beep stays pending, because exchange is not reached while beepLeft
      // is nonzero.
      if (beepLeft == 0 && beepAsked_.exchange(false)) {
        beepLeft = kBeepFrames;
        std::lock_guard lock(mutex_);
        // The host time is taken just before this chunk is written, so it marks the beep's first
        // sample entering the fifo.
        beeps_.push_back(hostTimeNow());
      }
      for (std::size_t i = 0; i < kChunkFrames; ++i, ++frame) {
        // t comes from the frame counter, which does not advance while stalled, so the tone is not
        // disturbed by the stall.
        const double t = double(frame) / kRate;
        if (beepLeft > 0) {
          // Amplitude 0.6 lies above the 0.3 threshold in beepOnsets; the 0.02 hum stays well
          // below it.
          chunk[i] = float(0.6 * std::sin(2 * M_PI * 1000 * t));
          --beepLeft;
        } else {
          chunk[i] = float(0.02 * std::sin(2 * M_PI * 220 * t));
        }
      }
      const auto bytes = ssize_t(chunk.size() * sizeof(float));
      const ssize_t wrote = ::write(fd_, chunk.data(), std::size_t(bytes));
      // A full fifo (EAGAIN) drops the chunk and the loop carries on; any other error ends the
      // thread.
      if (wrote < 0 && errno != EAGAIN) return;
    }
  }

  int fd_ = -1;
  std::thread thread_;
  std::atomic<bool> done_{false};
  std::atomic<bool> stalled_{false};
  std::atomic<bool> beepAsked_{false};
  mutable std::mutex mutex_;
  std::vector<HostTime> beeps_;
};

// ffprobe gives start_time as a string; a missing stream or field yields NaN, which the test
// checks for.
double streamStart(const nlohmann::json& info, const std::string& type) {
  const nlohmann::json* s = movieStream(info, type);
  return s && s->contains("start_time") ? std::stod(s->at("start_time").get<std::string>()) : NAN;
}

double streamEnd(const nlohmann::json& info, const std::string& type) {
  const nlohmann::json* s = movieStream(info, type);
  return s && s->contains("duration") ? streamStart(info, type) + std::stod(s->at("duration").get<std::string>()) : NAN;
}

// Where each beep begins in the decoded sound, in seconds after its first sample.
std::vector<double> beepOnsets(const std::vector<float>& sound, double rate) {
  // An onset is a sample louder than 0.3 that follows at least 0.1 s of quieter samples (4410 at
  // 44.1 kHz). Loud samples reset quiet, so each beep counts once.
  std::vector<double> onsets;
  std::size_t quiet = 0;
  for (std::size_t i = 0; i < sound.size(); ++i) {
    if (std::abs(sound[i]) > 0.3f) {
      if (quiet >= std::size_t(rate * 0.1)) onsets.push_back(double(i) / rate);
      quiet = 0;
    } else {
      ++quiet;
    }
  }
  return onsets;
}

TEST(AudioVideoSync, BeepsSitWhereTheyWereMadeAfterStallsBeforeAndDuringTheRecording) {
  if (!PulseAudioDaemon::installed()) GTEST_SKIP() << "no PulseAudio daemon installed (package pulseaudio)";
  ScratchFolder scratch("cw-av-sync");
  PulseAudioDaemon daemon((scratch.path() / "pulse").string());
  ASSERT_TRUE(daemon.start());
  const fs::path fifo = scratch.path() / "pulse" / "mic.fifo";
  // The fifo must exist and have the module reading it before PipeFeed opens it, since a
  // non-blocking write-only open of a fifo with no reader fails.
  const ToolResult loaded = runTool({"pactl", "--server=" + daemon.server(), "load-module", "module-pipe-source",
                                     "source_name=cwpipe", "file=" + fifo.string(), "format=float32le", "rate=48000",
                                     "channels=1"},
                                    20);
  ASSERT_EQ(loaded.status, 0) << loaded.err;
  PipeFeed feed(fifo);
  ASSERT_TRUE(feed.open());

  // One synthetic 640 x 360 camera paced in real time, so frame host times follow the wall clock
  // just as the audio feed does.
  SyntheticCameraBackend cameras({{"Desk", {{640, 360}}, {{1, 30}}}}, SyntheticCamera::Pacing::realTime);
  PulseAudioMicrophones mics({.server = daemon.server(), .applicationName = "cuewright-test", .timeoutSeconds = 5});
  ASSERT_FALSE(mics.discoverMicrophones().empty());
  auto mic = mics.microphone("cwpipe");
  ASSERT_NE(mic, nullptr);

  SerialQueue processing("com.cuewright.test.videoProcessing");
  FfmpegMovieWriterMaker writers;
  SerialQueue writerSetup("com.cuewright.test.movieWriterSetup");
  // Both sample delegates below run on processing; writer setup has its own queue.
  MovieFileRecorder recorder(processing, writerSetup, writers);
  std::mutex timesMutex;
  // Filled on the processing queue and read on the test thread, hence the mutex.
  std::map<std::uint16_t, HostTime> frameTimes;  // by the index the picture shows

  MediaCaptureSession session;
  auto video = std::make_shared<VideoDataOutput>();
  auto audio = std::make_shared<AudioDataOutput>();
  video->setSampleBufferDelegate(
      [&](PixelBufferRef frame) {
        // Every camera frame's host time is kept by the index painted into it, recording or not,
        // so the movie's first frame can be traced back to when it was captured.
        if (auto index = readSyntheticFrameIndex(*frame)) {
          std::lock_guard lock(timesMutex);
          frameTimes[*index] = frame->hostTime();
        }
        if (recorder.isWritingFrames()) recorder.writeVideoFrame(frame, frame->width(), frame->height(), frame->hostTime());
      },
      processing);
  audio->setSampleBufferDelegate(
      [&](AudioSampleBufferRef buffer) {
        if (recorder.isWritingFrames()) recorder.writeAudio(buffer);
      },
      processing);
  session.beginConfiguration();
  session.addInput(CaptureDeviceInput::make(cameras.syntheticCamera(0)));
  session.addInput(CaptureDeviceInput::make(mic));
  session.addOutput(video);
  session.addOutput(audio);
  session.commitConfiguration();
  session.startRunning();

  std::this_thread::sleep_for(800ms);
  feed.stall(370ms);  // before the recording: the sample count falls behind for good
  std::this_thread::sleep_for(500ms);

  std::promise<RecordingEnd> ended;
  const fs::path movie = scratch.path() / "sync.mov";
  // writerFailed is ignored here; the outcome is checked through ended instead.
  recorder.arm(movie, {.writerFailed = [](std::string) {},
                       .ended = [&](RecordingEnd end) { ended.set_value(std::move(end)); },
                       .targetFPS = [] { return 30.0; }});
  // The three beeps are 450 ms or more apart, well beyond the 0.1 s of quiet the onset detector
  // needs between them.
  std::this_thread::sleep_for(600ms);
  feed.beep();
  std::this_thread::sleep_for(500ms);
  feed.stall(370ms);  // during it
  std::this_thread::sleep_for(300ms);
  feed.beep();
  std::this_thread::sleep_for(450ms);
  feed.beep();
  std::this_thread::sleep_for(450ms);
  recorder.finish();
  auto endFuture = ended.get_future();
  // ended arrives asynchronously; the test fails if it has not come within 30 s.
  ASSERT_EQ(endFuture.wait_for(30s), std::future_status::ready);
  const RecordingEnd end = endFuture.get();
  session.stopRunning();
  // Drains the processing queue so that no delegate still touches recorder or frameTimes.
  processing.sync();
  ASSERT_EQ(end.kind, RecordingEnd::Kind::finished) << end.error.value_or("");
  const std::vector<HostTime> made = feed.beeps();
  ASSERT_EQ(made.size(), 3u);

  const nlohmann::json info = probeMovie(movie);
  ASSERT_FALSE(info.is_discarded());
  const double videoStart = streamStart(info, "video");
  const double audioStart = streamStart(info, "audio");
  ASSERT_FALSE(std::isnan(videoStart) || std::isnan(audioStart)) << info.dump();
  EXPECT_NEAR(audioStart, videoStart, kTolerance) << "the sound starts with the picture";
  // One frame at 30 fps is added to the tolerance, as the video stream's duration includes its
  // last frame.
  EXPECT_NEAR(streamEnd(info, "audio"), streamEnd(info, "video"), kTolerance + 1.0 / 30)
      << "and ends with it (the last frame lasts a frame)";

  // The movie's first picture tells which camera frame its time 0 is.
  const int width = 640, height = 360;
  // Decodes only the first video frame as 8-bit grey, so the output is exactly width * height
  // bytes.
  const ToolResult first = runTool({"ffmpeg", "-v", "error", "-i", movie.string(), "-frames:v", "1", "-f", "rawvideo",
                                    "-pix_fmt", "gray", "-"},
                                   60);
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_EQ(first.out.size(), std::size_t(width * height));
  // In this raw grey output the row stride equals the width.
  const auto firstIndex =
      readSyntheticFrameIndexFromLuma(reinterpret_cast<const std::uint8_t*>(first.out.data()), width, height, width);
  ASSERT_TRUE(firstIndex.has_value());
  HostTime origin = 0;
  {
    std::lock_guard lock(timesMutex);
    ASSERT_TRUE(frameTimes.count(*firstIndex));
    // origin is the host time of the camera frame shown at the movie's video start.
    origin = frameTimes[*firstIndex];
  }

  // Decodes the audio track to mono float at 44.1 kHz, the rate beepOnsets is then given.
  const ToolResult decoded = runTool(
      {"ffmpeg", "-v", "error", "-i", movie.string(), "-map", "0:a:0", "-f", "f32le", "-ac", "1", "-ar", "44100", "-"},
      60);
  ASSERT_EQ(decoded.status, 0) << decoded.err;
  std::vector<float> sound(decoded.out.size() / sizeof(float));
  std::memcpy(sound.data(), decoded.out.data(), sound.size() * sizeof(float));
  const std::vector<double> onsets = beepOnsets(sound, 44100);
  ASSERT_EQ(onsets.size(), made.size()) << "every beep, once";
  for (std::size_t i = 0; i < made.size(); ++i) {
    // A beep belongs at videoStart plus its host-time distance from the origin frame, in
    // nanoseconds. For example, a beep made 1.2 s after the origin frame with videoStart 0 should
    // be heard at 1.2 s.
    const double expected = videoStart + double(made[i] - origin) / 1e9;
    EXPECT_NEAR(audioStart + onsets[i], expected, kTolerance) << "beep " << i << " (" << (i == 0 ? "before" : "after")
                                                              << " the stall during the recording)";
  }
}

}  // namespace
}  // namespace cw::test
