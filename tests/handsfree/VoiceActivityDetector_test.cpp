/*
 * Drives VoiceActivityDetector through a FakeAudioInput and a VirtualScheduler that stands for the
 * main queue. The fixture records every value published by isSpeaking, isListening and currentRMS,
 * and deliver feeds constant-level buffers at audio times 1024/48000 s apart. Each buffer's
 * updates are posted to the main queue and become visible only after runUntilIdle, while
 * calibration state, log lines and the audio callback change during delivery itself. The tests
 * cover start and stop, device and start outcomes, calibration, recalibration dropping earlier
 * posted updates, the audio thread's copies of the settings, and queued work that outlives the
 * detector.
 */
#include "app/handsfree/VoiceActivityDetector.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/VirtualScheduler.h"
#include "tests/fakes/FakeAudioInput.h"

namespace cw::test {
namespace {

constexpr float kLoud = 0.25f;    // a power of two: the buffer's level is exact
// 1/1024 is below 0.008 / 2.5, so a floor calibrated to it puts the threshold at the 0.008 bound.
constexpr float kQuiet = 1.0f / 1024;
// One 1024-frame buffer at 48 kHz, about 21.3 ms, so a hold of 0.5 s spans about 23.4 buffers.
constexpr double kDt = 1024.0 / 48000;

class VoiceActivityDetectorTest : public ::testing::Test {
 protected:
  // Each observable's changes are appended in order, so tests can compare exact sequences of
  // published values.
  void SetUp() override {
    tokens_.push_back(vad_->isSpeaking().changes().sink([this](bool v) { speaking_.push_back(v); }));
    tokens_.push_back(vad_->isListening().changes().sink([this](bool v) { listening_.push_back(v); }));
    tokens_.push_back(vad_->currentRMS().changes().sink([this](float v) { levels_.push_back(v); }));
  }
  // Drops the values recorded so far, so that a test checks only what later steps publish.
  void clearSeen() {
    speaking_.clear();
    listening_.clear();
    levels_.clear();
  }
  // Buffers at audio times t, t + dt, ...
  void deliver(float level, int count) {
    // Each buffer carries the current audio time, which then moves on by kDt, so consecutive calls
    // continue one timeline.
    for (int i = 0; i < count; ++i) {
      input_.deliverConstant(level, time_);
      time_ += kDt;
    }
  }
  // The tenth buffer ends calibration with a floor of kQuiet; running the queue then applies the
  // levels posted for all ten.
  void calibrateQuietly() {
    deliver(kQuiet, 10);
    main_.runUntilIdle();
  }
  // Looks only at the first record with this exact text, then checks its level, the "VAD" category
  // and the app subsystem.
  bool logged(const std::string& message, LogLevel level) {
    for (const auto& r : logs_.sink().records())
      if (r.message == message) return r.level == level && r.category == "VAD" && r.subsystem == kAppLogSubsystem;
    return false;
  }

  ScopedLogCapture logs_;
  VirtualScheduler main_;
  FakeAudioInput input_;
  // Held in a unique_ptr so that PostedUpdatesOutliveNothing can destroy it while updates are
  // still queued; declared after input_ and main_, it is destroyed before them.
  std::unique_ptr<VoiceActivityDetector> vad_ = std::make_unique<VoiceActivityDetector>(input_, main_);
  CancellableBag tokens_;
  std::vector<bool> speaking_, listening_;
  std::vector<float> levels_;
  double time_ = 5.0;
};

TEST_F(VoiceActivityDetectorTest, StartsWithTheSettingsCopiedForTheAudioThread) {
  EXPECT_EQ(vad_->sensitivityMultiplier(), 2.5);
  EXPECT_EQ(vad_->holdDuration(), 0.5);
  EXPECT_EQ(vad_->noiseFloor(), 0.005f);
  vad_->setSensitivityMultiplier(2.15);
  vad_->setHoldDuration(0.8);
  vad_->setPreferredDeviceUID("");
  vad_->startListening();

  // The audio thread's copies are taken at startListening, and the double multiplier is stored as
  // a float.
  EXPECT_EQ(vad_->tapMultiplier(), float(2.15));
  EXPECT_EQ(vad_->tapHoldDuration(), 0.8);
  EXPECT_EQ(input_.startCount, 1);
  EXPECT_GE(input_.stopCount, 1);  // any earlier capture is stopped first
  EXPECT_TRUE(input_.isRunning());
  EXPECT_EQ(listening_, std::vector<bool>{true});
  EXPECT_EQ(speaking_, std::vector<bool>{false});
  // Start publishes each of the three values once, speaking false and level 0 included.
  EXPECT_EQ(levels_, std::vector<float>{0});
  EXPECT_TRUE(vad_->isCalibrating());
  EXPECT_TRUE(logged("VAD listening started — calibrating noise floor (format: 48000.000000 Hz, 1 ch)", LogLevel::debug));
}

// Out-of-range multipliers and infinities become plus or minus the largest float, and NaN falls
// back to the default 2.5.
TEST_F(VoiceActivityDetectorTest, TheTapCopyOfTheMultiplierIsAFiniteFloat) {
  constexpr float kMax = std::numeric_limits<float>::max();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    double multiplier;
    float tap;
  };
  const Case cases[] = {
      {"in range", 3.0, 3.0f},
      {"beyond the float range", 1e300, kMax},
      {"below it", -1e300, -kMax},
      {"infinity", kInf, kMax},
      {"minus infinity", -kInf, -kMax},
      {"not a number: the default", std::numeric_limits<double>::quiet_NaN(), 2.5f},
  };
  // The copy is taken only when listening starts, so each case starts anew and stops afterwards.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vad_->setSensitivityMultiplier(c.multiplier);
    vad_->startListening();
    EXPECT_EQ(vad_->tapMultiplier(), c.tap);
    vad_->stopListening();
  }
}

// A second start while running neither restarts the input nor copies the changed settings nor
// publishes listening again.
TEST_F(VoiceActivityDetectorTest, StartWhileListeningChangesNothing) {
  vad_->startListening();
  clearSeen();
  vad_->setSensitivityMultiplier(5.0);
  vad_->setHoldDuration(2.0);
  vad_->startListening();
  EXPECT_EQ(input_.startCount, 1);
  EXPECT_EQ(vad_->tapMultiplier(), 2.5f);
  EXPECT_EQ(vad_->tapHoldDuration(), 0.5);
  EXPECT_TRUE(listening_.empty());
}

// With nothing running, stop and recalibrate publish nothing, log nothing and never stop the
// input.
TEST_F(VoiceActivityDetectorTest, StopAndRecalibrateWhileIdleDoNothing) {
  vad_->stopListening();
  vad_->recalibrate();
  main_.runUntilIdle();
  EXPECT_TRUE(speaking_.empty());
  EXPECT_TRUE(listening_.empty());
  EXPECT_TRUE(logs_.sink().records().empty());
  EXPECT_EQ(input_.stopCount, 0);
}

// Each case primes its own input with a start outcome; a preferred device that is missing or
// cannot be set is logged as an error while capture still runs, and a missing format or a capture
// error leave the detector off.
TEST_F(VoiceActivityDetectorTest, DeviceAndStartOutcomesAreLogged) {
  struct Case {
    const char* name;
    std::string preferred;
    AudioInputStart start;
    bool listening;
    std::string message;  // empty: no device message
    LogLevel level;
  };
  const AudioFormat f{44100, 2};
  std::vector<Case> cases = {
      {"empty id leaves the device", "", {AudioDeviceChoice::current, 0, f, ""}, true, "", LogLevel::debug},
      {"preferred found", "alsa_input.usb", {AudioDeviceChoice::preferred, 0, f, ""}, true,
       "VAD input device set to: alsa_input.usb", LogLevel::debug},
      {"preferred missing still listens", "alsa_input.gone", {AudioDeviceChoice::notFound, 0, f, ""}, true,
       "Could not resolve audio device for UID: alsa_input.gone", LogLevel::error},
      {"preferred not settable still listens", "alsa_input.busy", {AudioDeviceChoice::setFailed, -50, f, ""}, true,
       "Failed to set audio input device (status: -50)", LogLevel::error},
      {"no format", "", {AudioDeviceChoice::current, 0, std::nullopt, ""}, false,
       "Could not determine input format for VAD tap", LogLevel::error},
      {"capture fails", "", {AudioDeviceChoice::current, 0, f, "Connection refused"}, false,
       "AVAudioEngine start failed: Connection refused", LogLevel::error},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    logs_.sink().clear();
    FakeAudioInput input;
    input.nextStart = c.start;
    VoiceActivityDetector vad(input, main_);
    vad.setPreferredDeviceUID(c.preferred);
    vad.startListening();
    EXPECT_EQ(input.lastPreferredId, c.preferred);
    EXPECT_EQ(vad.isListening().get(), c.listening);
    EXPECT_EQ(input.isRunning(), c.listening);
    if (!c.message.empty()) {
      EXPECT_TRUE(logged(c.message, c.level));
    }
    const bool startedLog = logged("VAD listening started — calibrating noise floor (format: 44100.000000 Hz, 2 ch)",
                                   LogLevel::debug);
    EXPECT_EQ(startedLog, c.listening);
    // With an empty id no device line is logged, so the only record is either the start line or
    // the failure message.
    if (c.preferred.empty()) {
      EXPECT_EQ(logs_.sink().records().size(), 1u);
    }
  }
}

TEST_F(VoiceActivityDetectorTest, EachBufferPostsItsLevelAndSpeechChangesOnce) {
  vad_->startListening();
  calibrateQuietly();
  clearSeen();
  EXPECT_EQ(vad_->noiseFloor(), kQuiet);

  deliver(kLoud, 1);
  EXPECT_TRUE(speaking_.empty());  // posted to the main queue, not yet run
  main_.runUntilIdle();
  EXPECT_EQ(levels_, std::vector<float>{kLoud});  // the raw level, not the smoothed one
  EXPECT_EQ(speaking_, std::vector<bool>{true});

  deliver(kLoud, 5);
  main_.runUntilIdle();
  EXPECT_EQ(speaking_, std::vector<bool>{true});  // speech start only writes when false
  EXPECT_EQ(levels_.size(), 6u);

  // Quiet: smoothing decays below the threshold, then the hold of 0.5 s passes.
  deliver(0, 60);
  main_.runUntilIdle();
  EXPECT_EQ(speaking_, (std::vector<bool>{true, false}));
  // One level per buffer: 6 loud plus 60 quiet.
  EXPECT_EQ(levels_.size(), 66u);
}

// Calibration completes while the tenth buffer is processed, so the log line and the state appear
// without running the main queue.
TEST_F(VoiceActivityDetectorTest, TheCalibrationIsLogged) {
  vad_->startListening();
  deliver(1.0f / 64, 10);
  EXPECT_TRUE(logged("VAD calibrated — noise floor: 0.015625", LogLevel::debug));
  EXPECT_FALSE(vad_->isCalibrating());
  EXPECT_EQ(vad_->calibrationSamples().size(), 10u);
}

TEST_F(VoiceActivityDetectorTest, StopIsFinal) {
  vad_->startListening();
  calibrateQuietly();
  deliver(kLoud, 3);  // posted, still queued
  vad_->stopListening();
  EXPECT_FALSE(input_.isRunning());
  EXPECT_TRUE(logged("VAD listening stopped", LogLevel::debug));
  clearSeen();
  // The three loud buffers were queued before the stop, yet running the queue now publishes
  // nothing.
  main_.runUntilIdle();
  EXPECT_TRUE(speaking_.empty());
  EXPECT_TRUE(levels_.empty());
  EXPECT_FALSE(vad_->isSpeaking().get());
  EXPECT_EQ(vad_->currentRMS().get(), 0.0f);
  EXPECT_FALSE(vad_->isListening().get());
}

TEST_F(VoiceActivityDetectorTest, StopClearsSpeakingAndLevel) {
  vad_->startListening();
  calibrateQuietly();
  deliver(kLoud, 2);
  main_.runUntilIdle();
  ASSERT_TRUE(vad_->isSpeaking().get());
  clearSeen();
  vad_->stopListening();
  EXPECT_EQ(listening_, std::vector<bool>{false});
  EXPECT_EQ(speaking_, std::vector<bool>{false});
  EXPECT_EQ(levels_, std::vector<float>{0});
}

// Recalibrating resets the smoothing and the hold time but keeps the old floor, and the speech
// start queued before it is dropped.
TEST_F(VoiceActivityDetectorTest, RecalibrateRestartsCalibrationAndDropsEarlierUpdates) {
  vad_->startListening();
  calibrateQuietly();
  const float floor = vad_->noiseFloor();
  deliver(kLoud, 2);  // queued speech start of the old generation
  clearSeen();
  vad_->recalibrate();
  EXPECT_TRUE(vad_->isCalibrating());
  EXPECT_TRUE(vad_->calibrationSamples().empty());
  EXPECT_EQ(vad_->smoothedRMS(), 0);
  EXPECT_EQ(vad_->lastAboveThresholdTime(), 0);
  EXPECT_EQ(vad_->noiseFloor(), floor);  // until the new calibration ends
  EXPECT_TRUE(logged("VAD recalibrating noise floor", LogLevel::debug));
  main_.runUntilIdle();
  EXPECT_EQ(speaking_, std::vector<bool>{false});  // published although it was false
  // Level updates posted before the recalibration are dropped as well.
  EXPECT_TRUE(levels_.empty());
  EXPECT_TRUE(vad_->isListening().get());

  // Buffers after it count again.
  deliver(kQuiet, 1);
  main_.runUntilIdle();
  EXPECT_EQ(levels_, std::vector<float>{kQuiet});
}

TEST_F(VoiceActivityDetectorTest, ASecondRunStartsFromThePreviousFloor) {
  vad_->startListening();
  deliver(1.0f / 64, 10);
  vad_->stopListening();
  EXPECT_EQ(vad_->noiseFloor(), 1.0f / 64);
  // Starting again resets calibration but not the floor, so the new run judges speech against 1/64
  // until ten buffers pass.
  vad_->startListening();
  EXPECT_TRUE(vad_->isCalibrating());
  EXPECT_EQ(vad_->noiseFloor(), 1.0f / 64);
  // threshold 2.5 / 64: a level of 1/32 is not speech for this run.
  deliver(1.0f / 32, 3);
  main_.runUntilIdle();
  EXPECT_FALSE(vad_->isSpeaking().get());
}

// The callback runs inside deliverConstant on the calling thread, after the level has been
// smoothed: the first buffer sees 0.3 × 0.25 from a start at 0.
TEST_F(VoiceActivityDetectorTest, HandsEveryBufferOnAfterMeasuringIt) {
  std::vector<double> times;
  std::vector<float> smoothedSeen;
  vad_->setOnAudioBuffer([&](const AudioBuffer& b, double audioTime) {
    times.push_back(audioTime);
    EXPECT_EQ(b.audioTime, audioTime);
    smoothedSeen.push_back(vad_->smoothedRMS());
  });
  vad_->startListening();
  deliver(kLoud, 3);
  ASSERT_EQ(times.size(), 3u);
  EXPECT_DOUBLE_EQ(times[2], 5.0 + 2 * kDt);
  EXPECT_EQ(smoothedSeen[0], 0.3f * kLoud);
  // Clearing the callback stops the hand-off from the next buffer on.
  vad_->setOnAudioBuffer(nullptr);
  deliver(kLoud, 1);
  EXPECT_EQ(times.size(), 3u);
}

TEST_F(VoiceActivityDetectorTest, SettingsAppliedWhileListeningTakeEffectAtTheNextBuffer) {
  vad_->startListening();
  calibrateQuietly();  // floor 1/1024: threshold is the 0.008 bound
  vad_->setTapMultiplier(40.0f);  // threshold 40/1024 = 0.039
  deliver(1.0f / 32, 6);          // smoothed approaches 0.031
  main_.runUntilIdle();
  EXPECT_FALSE(vad_->isSpeaking().get());
  vad_->setTapMultiplier(2.5f);
  // Back at 2.5 the threshold is the 0.008 bound, so this single buffer starts speech.
  deliver(1.0f / 32, 1);
  main_.runUntilIdle();
  EXPECT_TRUE(vad_->isSpeaking().get());
}

TEST_F(VoiceActivityDetectorTest, PostedUpdatesOutliveNothing) {
  vad_->startListening();
  deliver(kLoud, 4);
  vad_.reset();  // stops the input; queued steps must not touch the detector
  EXPECT_FALSE(input_.isRunning());
  // A nonzero count shows that queued work was still there and ran after the detector was gone.
  EXPECT_GT(main_.runUntilIdle(), 0u);
}

// Two hundred distinct levels are delivered from a second thread; after the join they must be
// published in delivery order, following the start's 0, and the tolerance allows for levels that
// are not powers of two.
TEST_F(VoiceActivityDetectorTest, BuffersFromAnotherThreadArriveInOrder) {
  vad_->startListening();
  std::thread audio([this] {
    for (int i = 0; i < 200; ++i) input_.deliverConstant(float(i + 1) / 1024, 5.0 + kDt * i);
  });
  audio.join();
  main_.runUntilIdle();
  ASSERT_EQ(levels_.size(), 201u);  // the start's 0, then one per buffer
  for (int i = 0; i < 200; ++i) EXPECT_NEAR(levels_[std::size_t(i + 1)], float(i + 1) / 1024, 1e-5f) << i;
}

}  // namespace
}  // namespace cw::test
