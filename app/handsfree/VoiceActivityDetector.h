// VoiceActivityDetector: listens to an AudioInput, learns the room's noise floor and reports
// whether the presenter is speaking. Publishes isSpeaking, isListening and currentRMS on the
// main queue and hands every buffer to onAudioBuffer on the audio thread.
//
// Every update posted by the audio thread carries the listening generation, which each start,
// stop and recalibration moves on; updates of an earlier generation are dropped, so a stop is
// final and currentRMS stays 0 after it.
//
//   VoiceActivityDetector vad(input, mainQueue);
//   vad.setPreferredDeviceUID(micId);
//   Cancellable c = vad.isSpeaking().publisher().sink([](bool s) { ... });
//   vad.startListening();
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/handsfree/VoiceActivityCore.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Observable.h"
#include "platform/foundation/Scheduler.h"
#include "platform/media/AudioInput.h"

namespace cw {

class VoiceActivityDetector final : public ObservableObject {
 public:
  static constexpr double kDefaultSensitivityMultiplier = 2.5;
  static constexpr double kDefaultHoldSeconds = 0.5;

  // Runs on the audio thread for every buffer, after the buffer has been measured.
  using AudioBufferHandler = std::function<void(const AudioBuffer& buffer, double audioTime)>;

  // `audioEngine` and `main` must outlive the detector.
  VoiceActivityDetector(AudioInput& audioEngine, Scheduler& main);
  ~VoiceActivityDetector() override;  // stops listening
  VoiceActivityDetector(const VoiceActivityDetector&) = delete;
  VoiceActivityDetector& operator=(const VoiceActivityDetector&) = delete;

  // Main thread.
  [[nodiscard]] const Published<bool>& isSpeaking() const { return isSpeaking_; }
  [[nodiscard]] const Published<bool>& isListening() const { return isListening_; }
  [[nodiscard]] const Published<float>& currentRMS() const { return currentRMS_; }

  // Main thread. Read when listening starts.
  [[nodiscard]] double sensitivityMultiplier() const { return sensitivityMultiplier_; }
  void setSensitivityMultiplier(double m) { sensitivityMultiplier_ = m; }
  [[nodiscard]] double holdDuration() const { return holdDuration_; }  // seconds
  void setHoldDuration(double seconds) { holdDuration_ = seconds; }
  [[nodiscard]] const std::string& preferredDeviceUID() const { return preferredDeviceUID_; }
  void setPreferredDeviceUID(std::string uid) { preferredDeviceUID_ = std::move(uid); }

  // The audio thread's copy of a multiplier: always a finite float. Beyond the float range
  // (infinities too) it is the largest float of that sign; NaN gives the default.
  [[nodiscard]] static float tapMultiplierFor(double multiplier);

  // Any thread; never blocks. The copies the audio thread reads at the start of each buffer.
  [[nodiscard]] float tapMultiplier() const { return tap_->multiplier.load(std::memory_order_relaxed); }
  void setTapMultiplier(float m) { tap_->multiplier.store(m, std::memory_order_relaxed); }
  [[nodiscard]] double tapHoldDuration() const { return tap_->hold.load(std::memory_order_relaxed); }
  void setTapHoldDuration(double seconds) { tap_->hold.store(seconds, std::memory_order_relaxed); }

  // Main thread; never blocks.
  void setOnAudioBuffer(AudioBufferHandler handler);

  // Main thread; blocks while the input opens. Does nothing while listening.
  void startListening();
  // Main thread; blocks until the audio thread has delivered its last buffer. Does nothing
  // while not listening.
  void stopListening();
  // Main thread; never blocks. Does nothing while not listening.
  void recalibrate();

  // Any thread; blocks only for a few field reads. The audio thread's state, for inspection.
  [[nodiscard]] float noiseFloor() const;
  [[nodiscard]] bool isCalibrating() const;
  [[nodiscard]] std::vector<float> calibrationSamples() const;
  [[nodiscard]] float smoothedRMS() const;
  [[nodiscard]] double lastAboveThresholdTime() const;

 private:
  // State the audio thread shares with the main thread. The core and the generation change
  // together under the mutex, so a buffer is judged and stamped by one generation.
  struct Tap {
    mutable std::mutex mutex;
    VoiceActivityCore core;
    std::atomic<std::uint64_t> generation{0};
    std::atomic<float> multiplier{float(kDefaultSensitivityMultiplier)};
    std::atomic<double> hold{kDefaultHoldSeconds};
    std::mutex handlerMutex;
    std::shared_ptr<const AudioBufferHandler> onAudioBuffer;
  };

  void processBuffer(Tap& tap, const AudioBuffer& buffer);  // audio thread
  void postStep(std::uint64_t generation, std::function<void(VoiceActivityDetector&)> step);  // any thread
  std::uint64_t beginGeneration();  // main thread

  const Logger log_{kAppLogSubsystem, "VAD"};
  Published<bool> isSpeaking_{*this, false};
  Published<bool> isListening_{*this, false};
  Published<float> currentRMS_{*this, 0.0f};
  double sensitivityMultiplier_ = kDefaultSensitivityMultiplier;
  double holdDuration_ = kDefaultHoldSeconds;
  std::string preferredDeviceUID_;
  AudioInput& audioEngine_;
  Scheduler& main_;
  std::shared_ptr<Tap> tap_ = std::make_shared<Tap>();
  std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);  // posted steps hold it weakly
};

}  // namespace cw
