/*
 * Tests the WAV file audio input, which plays one file as if it were a capture device. start
 * chooses a device, reports the format and sends fixed-size, time-stamped buffers to a handler on
 * a thread other than the caller's. waitUntilFinished blocks until the file has played out, and
 * stop ends delivery. Each fixture is a 0.32 s stereo float file at 8 kHz, which is 2560 frames,
 * so the expected deliveries are 1024, 1024 and 512 frames.
 */
#include "platform/media/WavFileAudioInput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <vector>

#include "platform/media/WavFile.h"
#include "tests/fakes/AudioFixtures.h"

namespace cw::test {
namespace {

// Records what the handler saw under one mutex, because the handler runs on the input's thread
// while the test reads the results.
struct Seen {
  std::mutex mutex;
  std::vector<AudioBuffer> buffers;  // spans copied out below
  std::vector<float> samples;
  std::vector<std::thread::id> threads;

  AudioInput::BufferHandler handler() {
    return [this](const AudioBuffer& b) {
      std::lock_guard lock(mutex);
      AudioBuffer copy = b;
      // The kept copy drops its span. The sample values go into samples instead, in delivery
      // order, so they can be compared with the whole file.
      copy.samples = {};
      buffers.push_back(copy);
      samples.insert(samples.end(), b.samples.begin(), b.samples.end());
      threads.push_back(std::this_thread::get_id());
    };
  }
};

class WavFileAudioInputTest : public ::testing::Test {
 protected:
  // 2.5 buffers of stereo float noise at 8 kHz.
  void SetUp() override {
    path_ = audio_.path("stereo.wav");
    // 0.32 s at 8000 frames per second gives 2560 frames: two full 1024-frame buffers and one half
    // buffer.
    audio_.sox({"-R", "-n", "-r", "8000", "-c", "2", "-e", "floating-point", "-b", "32", path_, "synth", "0.32",
                "whitenoise", "vol", "0.3"});
  }
  AudioFixtures audio_;
  std::string path_;
};

TEST_F(WavFileAudioInputTest, PlaysTheWholeFileInStampedBuffersOnItsOwnThread) {
  WavFileAudioInput input(path_, {.pacing = WavFileAudioInput::Pacing::asFastAsPossible, .deviceId = "wav",
                                  .audioTimeOrigin = 100.0});
  Seen seen;
  AudioInputStart r = input.start("", seen.handler());
  ASSERT_TRUE(r.started());
  EXPECT_EQ(r.device, AudioDeviceChoice::current);
  EXPECT_EQ(*r.format, (AudioFormat{8000, 2}));
  input.waitUntilFinished();
  input.stop();

  ASSERT_EQ(seen.buffers.size(), 3u);
  const std::size_t frames[] = {1024, 1024, 512};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen.buffers[i].frameCount, frames[i]);
    EXPECT_EQ(seen.buffers[i].channelCount, 2u);
    EXPECT_EQ(seen.buffers[i].sampleRate, 8000);
    // Each buffer's time is the origin plus the frames before it over the rate: 100, 100.128 and
    // 100.256 s.
    EXPECT_DOUBLE_EQ(seen.buffers[i].audioTime, 100.0 + double(i) * 1024 / 8000);
    EXPECT_NE(seen.threads[i], std::this_thread::get_id());
  }
  // The joined interleaved samples must equal the file as read directly, so no frame is lost,
  // repeated or reordered.
  EXPECT_EQ(seen.samples, readWavFile(path_).file->samples);
  EXPECT_EQ(input.buffersDelivered(), 3u);
}

TEST_F(WavFileAudioInputTest, PreferredDeviceFallsBackToTheFile) {
  WavFileAudioInput input(path_, {.deviceId = "test-source"});
  ASSERT_EQ(input.devices().size(), 1u);
  EXPECT_EQ(input.devices()[0], (AudioDevice{"test-source", "stereo.wav"}));
  struct Case {
    const char* preferred;
    AudioDeviceChoice choice;
  };
  // An empty preference plays the file as current, the device's own id matches as preferred, and
  // an unknown id reports notFound but still starts.
  for (const Case& c : {Case{"", AudioDeviceChoice::current}, Case{"test-source", AudioDeviceChoice::preferred},
                        Case{"alsa_input.missing", AudioDeviceChoice::notFound}}) {
    SCOPED_TRACE(c.preferred);
    Seen seen;
    AudioInputStart r = input.start(c.preferred, seen.handler());
    EXPECT_EQ(r.device, c.choice);
    EXPECT_TRUE(r.started());
    input.waitUntilFinished();
    input.stop();
    EXPECT_EQ(seen.buffers.size(), 3u);  // every start plays from the top
  }
}

TEST_F(WavFileAudioInputTest, UnreadableFileFailsAndForeignFileHasNoFormat) {
  Seen seen;
  WavFileAudioInput missing(audio_.path("missing.wav"));
  AudioInputStart r = missing.start("", seen.handler());
  EXPECT_FALSE(r.started());
  EXPECT_FALSE(r.error.empty());

  std::string text = audio_.path("text.wav");
  std::ofstream(text) << "not audio at all";
  WavFileAudioInput foreign(text);
  r = foreign.start("", seen.handler());
  EXPECT_FALSE(r.started());
  EXPECT_FALSE(r.format.has_value());
  EXPECT_TRUE(seen.buffers.empty());
  missing.waitUntilFinished();  // nothing plays: returns at once
}

TEST_F(WavFileAudioInputTest, StopEndsDeliveryBeforeItReturns) {
  WavFileAudioInput input(path_, {.pacing = WavFileAudioInput::Pacing::realTime});
  Seen seen;
  ASSERT_TRUE(input.start("", seen.handler()).started());
  // With real-time pacing the third buffer is not due until 0.256 s, so stopping at once must
  // leave fewer than three delivered.
  input.stop();
  std::size_t atStop;
  {
    std::lock_guard lock(seen.mutex);
    atStop = seen.buffers.size();
  }
  // 150 ms is longer than one 1024-frame buffer period of 128 ms, so any delivery after stop
  // returned would show up here.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  std::lock_guard lock(seen.mutex);
  EXPECT_EQ(seen.buffers.size(), atStop);
  EXPECT_LT(atStop, 3u);
}

TEST_F(WavFileAudioInputTest, RealTimePacingTakesAtLeastTheAudioDuration) {
  WavFileAudioInput input(path_, {.pacing = WavFileAudioInput::Pacing::realTime});
  Seen seen;
  auto began = std::chrono::steady_clock::now();
  ASSERT_TRUE(input.start("", seen.handler()).started());
  input.waitUntilFinished();
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  // The last buffer starts 2048 frames in; it cannot have come before its time.
  EXPECT_GE(elapsed, 2048.0 / 8000);
  EXPECT_EQ(seen.buffers.size(), 3u);
}

}  // namespace
}  // namespace cw::test
