#include "app/handsfree/VoiceActivityCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace cw::test {
namespace {

// Powers of two keep the float arithmetic exact, so equality cases are exact.
constexpr float kP6 = 1.0f / 64;   // 0.015625
constexpr float kP7 = 1.0f / 128;  // 0.0078125

VoiceActivityCore calibrated(float floor, float smoothed, double lastAbove = 0) {
  VoiceActivityCore core;
  core.isCalibrating = false;
  core.noiseFloor = floor;
  core.smoothedRMS = smoothed;
  core.lastAboveThresholdTime = lastAbove;
  return core;
}

TEST(VoiceActivityCore, OneBufferAfterCalibration) {
  struct Case {
    const char* name;
    VoiceActivityCore before;
    float level;
    double now;
    float multiplier;
    double hold;
    // expected, worked out by hand: smoothed = 0.7 x old + 0.3 x level; threshold = multiplier
    // x floor, at least 0.008; a quiet buffer moves the floor 3 % of the way to the smoothed
    // level, never below 0.0003
    float smoothed;
    float floor;
    float threshold;
    double lastAbove;
    bool speechStart;
    bool silenceNotice;
  };
  const Case cases[] = {
      {"defaults give a threshold of 0.0125; quiet adapts the floor", calibrated(0.005f, 0), 0, 1.0, 2.5f, 0.5,
       0, 0.00485f, 0.0125f, 0, false, true},
      {"smoothing takes 0.3 of the new level", calibrated(0.005f, 0.01f), 0.015f, 1.0, 2.5f, 0.5,
       0.0115f, 0.005195f, 0.0125f, 0, false, true},
      {"above the threshold is speech and leaves the floor", calibrated(0.005f, 0.1f), 0.1f, 2.0, 2.5f, 0.5,
       0.1f, 0.005f, 0.0125f, 2.0, true, false},
      {"a low floor gives the 0.008 bound", calibrated(0.0003f, 0.0079f, 1.9), 0.0079f, 2.0, 2.5f, 0.5,
       0.0079f, 0.000528f, 0.008f, 1.9, false, false},
      {"just above the 0.008 bound is speech", calibrated(0.0003f, 0.0081f, 1.0), 0.0081f, 2.0, 2.5f, 0.5,
       0.0081f, 0.0003f, 0.008f, 2.0, true, false},
      {"smoothed exactly at the threshold: no speech, no adaptation, hold runs on", calibrated(kP7, kP6, 1.8), kP6,
       2.0, 2.0f, 0.5, kP6, kP7, kP6, 1.8, false, false},
      {"at the threshold once the hold has passed: silence notice", calibrated(kP7, kP6, 1.0), kP6, 2.0, 2.0f, 0.5,
       kP6, kP7, kP6, 1.0, false, true},
      {"exactly the hold is not more than the hold", calibrated(0.005f, 0, 1.0), 0, 1.5, 2.5f, 0.5,
       0, 0.00485f, 0.0125f, 1.0, false, false},
      {"adapting below 0.0003 is raised to it", calibrated(0.0003f, 0), 0, 1.0, 2.5f, 0.5,
       0, 0.0003f, 0.008f, 0, false, true},
      {"the multiplier scales the threshold", calibrated(0.01f, 0.03f, 0), 0.03f, 1.0, 5.0f, 0.5,
       0.03f, 0.0106f, 0.05f, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VoiceActivityCore core = c.before;
    VoiceActivityStep step = core.process(c.level, c.now, c.multiplier, c.hold);
    EXPECT_EQ(step.level, c.level);
    // Within a few float steps of the decimal result; the equality cases are exact powers of two.
    EXPECT_FLOAT_EQ(core.smoothedRMS, c.smoothed);
    EXPECT_FLOAT_EQ(core.noiseFloor, c.floor);
    EXPECT_FLOAT_EQ(step.threshold, c.threshold);
    EXPECT_EQ(core.lastAboveThresholdTime, c.lastAbove);
    EXPECT_EQ(step.speechStart, c.speechStart);
    EXPECT_EQ(step.silenceNotice, c.silenceNotice);
    EXPECT_FALSE(step.calibratedFloor.has_value());
    EXPECT_FALSE(core.isCalibrating);
  }
}

TEST(VoiceActivityCore, CalibrationTakesTheSixthSmallestOfTen) {
  VoiceActivityCore core;
  const std::vector<float> levels = {0.05f, 0.01f, 0.09f, 0.03f, 0.07f, 0.02f, 0.08f, 0.04f, 0.06f, 0.10f};
  for (std::size_t i = 0; i < levels.size(); ++i) {
    VoiceActivityStep step = core.process(levels[i], 1.0 + 0.02 * double(i), 2.5f, 0.5);
    if (i < 9) {
      EXPECT_TRUE(core.isCalibrating) << i;
      EXPECT_FALSE(step.calibratedFloor) << i;
      // Detection runs while calibrating, against the first floor 0.005: every buffer here is
      // loud enough to be speech, so the floor does not adapt.
      EXPECT_FLOAT_EQ(step.threshold, 0.0125f) << i;
      EXPECT_TRUE(step.speechStart) << i;
    } else {
      ASSERT_TRUE(step.calibratedFloor);
      EXPECT_EQ(*step.calibratedFloor, 0.06f);  // not the mean 0.055
    }
  }
  EXPECT_FALSE(core.isCalibrating);
  EXPECT_EQ(core.noiseFloor, 0.06f);
  EXPECT_EQ(core.smoothedRMS, 0.06f);  // jumps to the floor
  EXPECT_EQ(core.calibrationSamples, levels);  // kept until the next reset
}

TEST(VoiceActivityCore, DetectionDuringCalibrationUsesTheCurrentFloor) {
  // The run's first floor is 0.005: a loud first buffer is speech before calibration ends.
  VoiceActivityCore core;
  VoiceActivityStep first = core.process(0.1f, 1.0, 2.5f, 0.5);
  EXPECT_TRUE(core.isCalibrating);
  EXPECT_FLOAT_EQ(first.threshold, 0.0125f);
  EXPECT_TRUE(first.speechStart);
  EXPECT_EQ(core.lastAboveThresholdTime, 1.0);

  // A later calibration starts from the previous run's floor.
  VoiceActivityCore later = calibrated(0.02f, 0.02f);
  later.resetCalibration();
  EXPECT_EQ(later.noiseFloor, 0.02f);
  VoiceActivityStep step = later.process(0.04f, 1.0, 2.5f, 0.5);
  EXPECT_FLOAT_EQ(step.threshold, 0.05f);
  EXPECT_FALSE(step.speechStart);  // smoothed 0.012 after the reset
}

TEST(VoiceActivityCore, CalibratedFloorIsClampedAndDetectionFollowsInTheSameBuffer) {
  struct Case {
    float level;
    float floor;
  };
  for (Case c : {Case{0, 0.0003f}, Case{0.0002f, 0.0003f}, Case{0.0003f, 0.0003f}, Case{0.0004f, 0.0004f}}) {
    SCOPED_TRACE(c.level);
    VoiceActivityCore core;
    VoiceActivityStep step;
    for (int i = 0; i < 10; ++i) step = core.process(c.level, 1.0, 2.5f, 0.5);
    ASSERT_TRUE(step.calibratedFloor);
    EXPECT_EQ(*step.calibratedFloor, c.floor);
    EXPECT_EQ(core.smoothedRMS, c.floor);
    EXPECT_EQ(step.threshold, 0.008f);  // the bound, judged against the new floor
    EXPECT_EQ(core.noiseFloor, c.floor);  // smoothed == floor: adapting leaves it
    EXPECT_TRUE(step.silenceNotice);    // lastAbove 0: every quiet buffer notices
  }
}

TEST(VoiceActivityCore, ResetStartsCalibrationAndKeepsTheFloor) {
  VoiceActivityCore core = calibrated(0.02f, 0.3f, 7.0);
  core.calibrationSamples = std::vector<float>(10, 0.02f);
  core.resetCalibration();
  EXPECT_TRUE(core.isCalibrating);
  EXPECT_TRUE(core.calibrationSamples.empty());
  EXPECT_EQ(core.smoothedRMS, 0);
  EXPECT_EQ(core.lastAboveThresholdTime, 0);
  EXPECT_EQ(core.noiseFloor, 0.02f);
}

TEST(VoiceActivityCore, SpeechThenSilenceAfterTheHold) {
  VoiceActivityCore core = calibrated(0.005f, 0.005f);
  const double dt = 1024.0 / 48000;
  std::vector<bool> starts, notices;
  for (int i = 0; i < 40; ++i) {
    float level = i < 10 ? 0.2f : 0.0f;
    VoiceActivityStep step = core.process(level, 10.0 + dt * i, 2.5f, 0.25);
    starts.push_back(step.speechStart);
    notices.push_back(step.silenceNotice);
  }
  // Smoothing carries speech past its end: from 0.194 at buffer 9 the level falls by 0.7 a
  // buffer and is last above 0.0125 at buffer 16 (0.016). The hold of 0.25 s is 11.7 buffers
  // of 1024 / 48000 s, so the first notice comes 12 buffers later, at 28.
  int lastStart = -1, firstNotice = -1;
  for (int i = 0; i < 40; ++i) {
    if (starts[std::size_t(i)]) lastStart = i;
    if (notices[std::size_t(i)] && firstNotice < 0) firstNotice = i;
  }
  EXPECT_EQ(lastStart, 16);
  EXPECT_EQ(firstNotice, 28);
  for (int i = firstNotice; i < 40; ++i) EXPECT_TRUE(notices[std::size_t(i)]) << i;
}

TEST(VoiceActivityCore, NonFiniteLevelCountsAsSilence) {
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    VoiceActivityCore core;
    for (int i = 0; i < 10; ++i) core.process(i == 3 ? bad : 0.001f, 1.0, 2.5f, 0.5);
    EXPECT_FALSE(core.isCalibrating);
    EXPECT_EQ(core.noiseFloor, 0.001f);
    EXPECT_TRUE(std::isfinite(core.smoothedRMS));
  }
}

TEST(VoiceActivityCore, LevelIsTheRmsOfChannelZero) {
  struct Case {
    const char* name;
    std::vector<float> samples;
    std::size_t frames;
    unsigned channels;
    float level;
  };
  std::vector<float> stereo;
  for (int i = 0; i < 1024; ++i) {
    stereo.push_back(i % 2 ? kP6 : -kP6);
    stereo.push_back(0.9f);  // channel 1 is ignored
  }
  std::vector<Case> cases = {
      {"no samples", {}, 0, 1, 0},
      {"no frames", {0.5f}, 0, 1, 0},
      {"no channels", {0.5f}, 1, 0, 0},
      {"fewer samples than frames", {0.5f, 0.5f}, 3, 1, 0},
      {"constant mono", std::vector<float>(1024, 0.25f), 1024, 1, 0.25f},
      {"stereo measures channel 0", stereo, 1024, 2, kP6},
      {"square wave", {1.0f, -1.0f, 0.0f, 0.0f}, 4, 1, std::sqrt(0.5f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AudioBuffer b;
    b.samples = c.samples;
    b.frameCount = c.frames;
    b.channelCount = c.channels;
    b.sampleRate = 48000;
    EXPECT_EQ(rmsLevel(b), c.level);
  }
}

}  // namespace
}  // namespace cw::test
