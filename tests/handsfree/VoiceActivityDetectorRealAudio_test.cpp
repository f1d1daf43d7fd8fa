// The detector on real speech: espeak-ng speaks, sox pads it with silence and mixes pink
// noise, WavFileAudioInput plays the file as fast as possible. The main queue is drained
// after every buffer (the audio thread waits for it), so each change is pinned to the audio
// time of the buffer that caused it.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "app/handsfree/VoiceActivityDetector.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/VirtualScheduler.h"
#include "platform/media/WavFile.h"
#include "platform/media/WavFileAudioInput.h"
#include "tests/fakes/AudioFixtures.h"

namespace cw::test {
namespace {

constexpr int kRate = 22050;  // espeak-ng's own rate
constexpr double kBuffer = 1024.0 / kRate;
constexpr double kNoiseVolume = 0.035;  // pink noise with an RMS of about 0.007
// Smoothing keeps 0.7 of the level per buffer: from speech near 0.1 down to a threshold near
// 0.018 takes about five buffers after the last word, before the hold starts to run.
constexpr double kSmoothingTail = 6 * kBuffer;

struct Segment {
  double start;
  double end;  // audio time of the buffer that ended it; < 0 while still speaking at the end
};

struct Playback {
  std::vector<double> times;      // audio time of each buffer
  std::vector<bool> speaking;     // isSpeaking after each buffer's updates ran
  std::vector<float> floors;      // the noise floor after each buffer
  std::vector<Segment> segments;

  [[nodiscard]] std::string describe() const {
    std::ostringstream out;
    for (const auto& s : segments) out << "[" << s.start << ", " << s.end << "] ";
    return out.str();
  }
};

// Plays `path` through a fresh detector on virtual time; `afterBuffer` runs on the test
// thread after each buffer's updates, while the audio thread waits.
Playback play(const std::string& path, double hold, const std::function<void(VoiceActivityDetector&, std::size_t)>& afterBuffer = {}) {
  Playback run;
  const WavReadResult file = readWavFile(path);
  if (!file.file) {
    ADD_FAILURE() << "unreadable fixture " << path;
    return run;
  }
  const std::size_t buffers = (file.file->frameCount() + AudioInput::kFramesPerBuffer - 1) / AudioInput::kFramesPerBuffer;

  VirtualScheduler main;
  WavFileAudioInput input(path, {.pacing = WavFileAudioInput::Pacing::asFastAsPossible});
  VoiceActivityDetector vad(input, main);
  vad.setHoldDuration(hold);

  std::mutex mutex;
  std::condition_variable changed;
  bool waiting = false;
  double time = 0;
  vad.setOnAudioBuffer([&](const AudioBuffer&, double audioTime) {
    std::unique_lock lock(mutex);
    time = audioTime;
    waiting = true;
    changed.notify_all();
    changed.wait(lock, [&] { return !waiting; });
  });
  vad.startListening();
  if (!vad.isListening().get()) {
    ADD_FAILURE() << "detector did not start";
    return run;
  }
  for (std::size_t i = 0; i < buffers; ++i) {
    {
      std::unique_lock lock(mutex);
      if (!changed.wait_for(lock, std::chrono::seconds(20), [&] { return waiting; })) {
        ADD_FAILURE() << "no buffer " << i;
        break;
      }
      run.times.push_back(time);
    }
    main.runUntilIdle();
    if (afterBuffer) afterBuffer(vad, i);
    main.runUntilIdle();
    run.speaking.push_back(vad.isSpeaking().get());
    run.floors.push_back(vad.noiseFloor());
    {
      std::lock_guard lock(mutex);
      waiting = false;
    }
    changed.notify_all();
  }
  input.waitUntilFinished();
  vad.stopListening();

  for (std::size_t i = 0; i < run.speaking.size(); ++i) {
    const bool before = i > 0 && run.speaking[i - 1];
    if (run.speaking[i] && !before) run.segments.push_back({run.times[i], -1});
    if (!run.speaking[i] && before) run.segments.back().end = run.times[i];
  }
  return run;
}

class VoiceActivityRealAudioTest : public ::testing::Test {
 protected:
  // Speech trimmed of its own silence, so its start and end in a padded file are known.
  struct Speech {
    std::string path;
    double duration;
  };
  Speech speak(const std::string& name, const std::string& text) {
    Speech s{audio_.speak(name, text), 0};
    s.duration = readWavFile(s.path).file->duration();
    return s;
  }
  // `body` mixed with pink noise of the same length, converted to 32-bit float.
  std::string withNoise(const std::string& name, const std::string& body, double seconds, double volume = kNoiseVolume) {
    const std::string noise = audio_.pinkNoise(name + "-noise", seconds, volume, kRate);
    const std::string out = audio_.path(name + ".wav");
    audio_.sox({"-R", "-m", "-v", "1", body, "-v", "1", noise, "-e", "floating-point", "-b", "32", out, "trim", "0",
                std::to_string(seconds)});
    return out;
  }
  std::string padded(const std::string& name, const Speech& s, double before, double after) {
    const std::string out = audio_.path(name + ".wav");
    audio_.sox({s.path, out, "pad", std::to_string(before), std::to_string(after)});
    return out;
  }
  static double rmsOf(const std::string& path, double from, double to) {
    const WavFile f = *readWavFile(path).file;
    double sum = 0;
    std::size_t n = 0;
    for (auto i = std::size_t(from * f.sampleRate); i < std::size_t(to * f.sampleRate) && i < f.frameCount(); ++i, ++n)
      sum += double(f.samples[i * f.channelCount]) * f.samples[i * f.channelCount];
    return std::sqrt(sum / double(n));
  }

  ScopedLogCapture logs_;  // keeps the debug lines off stderr
  AudioFixtures audio_;
};

TEST_F(VoiceActivityRealAudioTest, CalibratesToTheNoiseAndReportsOneSegmentForOnePhrase) {
  const Speech s = speak("phrase", "Good morning, and welcome to the show.");
  const double lead = 1.5, tail = 2.0, hold = 0.5;
  const double total = lead + s.duration + tail;
  const std::string file = withNoise("mixed", padded("padded", s, lead, tail), total);

  Playback run = play(file, hold);
  ASSERT_EQ(run.segments.size(), 1u) << run.describe();
  const double noise = rmsOf(file, 0, lead);
  EXPECT_NEAR(run.floors[9], noise, noise * 0.3) << "floor after the 10th buffer";
  EXPECT_NEAR(run.segments[0].start, lead, 2 * kBuffer) << run.describe();
  // Ends a hold after the speech, counted from when the smoothed level sank below the threshold.
  EXPECT_GE(run.segments[0].end, lead + s.duration + hold - kBuffer) << run.describe();
  EXPECT_LE(run.segments[0].end, lead + s.duration + hold + kSmoothingTail + kBuffer) << run.describe();
}

TEST_F(VoiceActivityRealAudioTest, ShortHoldSplitsAtARealPauseLongHoldBridgesIt) {
  const Speech first = speak("first", "Thank you all for coming.");
  const Speech second = speak("second", "Let us begin.");
  const double lead = 1.0, pause = 0.9, tail = 1.5;
  const std::string firstPadded = padded("first-padded", first, lead, pause);
  const std::string both = audio_.path("both.wav");
  audio_.sox({firstPadded, second.path, both, "pad", "0", std::to_string(tail)});
  const double total = lead + first.duration + pause + second.duration + tail;
  const std::string file = withNoise("pause", both, total);
  const double secondStart = lead + first.duration + pause;

  Playback shortHold = play(file, 0.2);
  ASSERT_EQ(shortHold.segments.size(), 2u) << shortHold.describe();
  EXPECT_NEAR(shortHold.segments[0].start, lead, 2 * kBuffer) << shortHold.describe();
  EXPECT_GE(shortHold.segments[0].end, lead + first.duration + 0.2 - kBuffer) << shortHold.describe();
  EXPECT_LE(shortHold.segments[0].end, lead + first.duration + 0.2 + kSmoothingTail + kBuffer) << shortHold.describe();
  EXPECT_NEAR(shortHold.segments[1].start, secondStart, 2 * kBuffer) << shortHold.describe();

  Playback longHold = play(file, 1.2);
  ASSERT_EQ(longHold.segments.size(), 1u) << longHold.describe();
  EXPECT_NEAR(longHold.segments[0].start, lead, 2 * kBuffer);
  EXPECT_GE(longHold.segments[0].end, secondStart + second.duration + 1.2 - kBuffer) << longHold.describe();
  EXPECT_LE(longHold.segments[0].end, secondStart + second.duration + 1.2 + kSmoothingTail + kBuffer) << longHold.describe();
}

TEST_F(VoiceActivityRealAudioTest, SpeechOnChannelOneIsIgnored) {
  const Speech s = speak("right", "This is only on the right channel.");
  const double lead = 1.0, tail = 1.0;
  const double total = lead + s.duration + tail;
  const std::string silence = audio_.path("silence.wav");
  audio_.sox({"-n", "-r", std::to_string(kRate), "-c", "1", "-b", "16", silence, "trim", "0", std::to_string(total)});
  const std::string leftNoise = withNoise("left", silence, total);
  const std::string right = withNoise("right", padded("right-padded", s, lead, tail), total);
  const std::string stereo = audio_.path("stereo.wav");
  audio_.sox({"-M", leftNoise, right, "-e", "floating-point", "-b", "32", stereo});
  ASSERT_EQ(readWavFile(stereo).file->channelCount, 2u);

  Playback run = play(stereo, 0.5);
  EXPECT_TRUE(run.segments.empty()) << run.describe();
  // The same speech on channel 0 is found.
  const std::string swapped = audio_.path("swapped.wav");
  audio_.sox({"-M", right, leftNoise, "-e", "floating-point", "-b", "32", swapped});
  EXPECT_EQ(play(swapped, 0.5).segments.size(), 1u);
}

TEST_F(VoiceActivityRealAudioTest, NoiseStepReadsAsSpeechUntilRecalibrated) {
  // Quiet noise, then six times louder from 2 s; recalibrated at 4 s.
  const double quiet = 2.0, loud = 4.0, recalibrateAt = 4.0;
  const std::string q = audio_.pinkNoise("quiet", quiet, kNoiseVolume, kRate);
  const std::string l = audio_.pinkNoise("loud", loud, kNoiseVolume * 6, kRate);
  const std::string file = audio_.path("step.wav");
  audio_.sox({q, l, "-e", "floating-point", "-b", "32", file});

  const auto recalibrateBuffer = std::size_t(std::ceil(recalibrateAt / kBuffer));
  Playback run = play(file, 0.5, [&](VoiceActivityDetector& vad, std::size_t i) {
    if (i == recalibrateBuffer) vad.recalibrate();
  });
  ASSERT_GT(run.speaking.size(), recalibrateBuffer + 40);

  // The step reads as speech at once: the floor does not follow a level above the threshold.
  std::size_t firstSpeech = 0;
  while (firstSpeech < run.speaking.size() && !run.speaking[firstSpeech]) ++firstSpeech;
  EXPECT_NEAR(run.times[firstSpeech], quiet, 2 * kBuffer);
  for (std::size_t i = firstSpeech; i < recalibrateBuffer; ++i) EXPECT_TRUE(run.speaking[i]) << run.times[i];
  const float quietFloor = run.floors[firstSpeech];
  EXPECT_EQ(run.floors[recalibrateBuffer - 1], quietFloor);

  // Recalibrating publishes silence, calibrates to the loud noise, and silence stays.
  EXPECT_FALSE(run.speaking[recalibrateBuffer]);
  const std::size_t calibrated = recalibrateBuffer + 10;
  const double loudNoise = rmsOf(file, quiet + 0.5, quiet + loud);
  EXPECT_NEAR(run.floors[calibrated], loudNoise, loudNoise * 0.3);
  // While calibrating, detection runs against the old floor; once calibrated nothing rises.
  for (std::size_t i = calibrated + 1; i < run.speaking.size(); ++i)
    EXPECT_FALSE(run.speaking[i] && !run.speaking[i - 1]) << run.times[i];
  const auto settled = calibrated + std::size_t(std::ceil(0.5 / kBuffer)) + 2;
  for (std::size_t i = settled; i < run.speaking.size(); ++i) EXPECT_FALSE(run.speaking[i]) << run.times[i];
}

}  // namespace
}  // namespace cw::test
