/*
 * Runs voice-activity detection on the audio thread and mirrors its results on the main thread.
 * startListening opens the input with a callback into processBuffer, which runs the shared core
 * under the tap mutex and posts updates through postStep. postStep drops an update once the
 * detector is gone or its generation is no longer current, so each start, stop and recalibration
 * voids everything posted before it.
 */
#include "app/handsfree/VoiceActivityDetector.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/foundation/LogFormat.h"

namespace cw {

float VoiceActivityDetector::tapMultiplierFor(double multiplier) {
  // Narrowing a double beyond the float range is undefined.
  constexpr double kMax = std::numeric_limits<float>::max();
  // Checked first because clamp passes NaN through unchanged.
  if (std::isnan(multiplier)) return float(kDefaultSensitivityMultiplier);
  return float(std::clamp(multiplier, -kMax, kMax));
}

VoiceActivityDetector::VoiceActivityDetector(AudioInput& audioEngine, Scheduler& main)
    : audioEngine_(audioEngine), main_(main) {}

VoiceActivityDetector::~VoiceActivityDetector() {
  if (isListening_.get()) audioEngine_.stop();
}

void VoiceActivityDetector::setOnAudioBuffer(AudioBufferHandler handler) {
  // Built outside the lock, so the audio thread waits only for the pointer swap; an empty handler
  // is stored as null.
  auto shared = handler ? std::make_shared<const AudioBufferHandler>(std::move(handler)) : nullptr;
  std::lock_guard lock(tap_->handlerMutex);
  tap_->onAudioBuffer = std::move(shared);
}

std::uint64_t VoiceActivityDetector::beginGeneration() {
  std::lock_guard lock(tap_->mutex);
  tap_->core.resetCalibration();
  // fetch_add returns the old value, so 4 becomes 5 and 5 is returned; resetting the core under
  // the same mutex keeps a buffer from pairing the old core with the new generation.
  return tap_->generation.fetch_add(1, std::memory_order_acq_rel) + 1;
}

void VoiceActivityDetector::startListening() {
  if (isListening_.get()) return;
  // Copied before the engine starts, so the first buffer reads them.
  setTapMultiplier(tapMultiplierFor(sensitivityMultiplier_));
  setTapHoldDuration(holdDuration_);
  beginGeneration();
  audioEngine_.stop();

  std::weak_ptr<Tap> weakTap = tap_;
  AudioInputStart started = audioEngine_.start(preferredDeviceUID_, [this, weakTap](const AudioBuffer& buffer) {
    // Once the tap has been released, the buffer is ignored.
    if (auto tap = weakTap.lock()) processBuffer(*tap, buffer);
  });

  switch (started.device) {
    case AudioDeviceChoice::current: break;
    case AudioDeviceChoice::preferred: log_.debug("VAD input device set to: " + preferredDeviceUID_); break;
    case AudioDeviceChoice::notFound: log_.error("Could not resolve audio device for UID: " + preferredDeviceUID_); break;
    case AudioDeviceChoice::setFailed:
      log_.error(logFormat("Failed to set audio input device (status: %d)", started.deviceStatus));
      break;
  }
  if (!started.format) {
    log_.error("Could not determine input format for VAD tap");
    return;
  }
  if (!started.error.empty()) {
    log_.error("AVAudioEngine start failed: " + started.error);
    audioEngine_.stop();
    return;
  }
  // Reached only after a successful start, so a failed one leaves isListening false.
  isListening_.assign(true);
  isSpeaking_.assign(false);
  currentRMS_.assign(0.0f);
  log_.debug(logFormat("VAD listening started — calibrating noise floor (format: %f Hz, %u ch)",
                       started.format->sampleRate, started.format->channelCount));
}

void VoiceActivityDetector::stopListening() {
  if (!isListening_.get()) return;
  // The engine stops before the generation moves on, so every update its last buffer posted
  // carries the old generation and is dropped.
  audioEngine_.stop();
  beginGeneration();
  isListening_.assign(false);
  isSpeaking_.assign(false);
  currentRMS_.assign(0.0f);
  log_.debug("VAD listening stopped");
}

void VoiceActivityDetector::recalibrate() {
  if (!isListening_.get()) return;
  std::uint64_t generation = beginGeneration();
  // Posted under the new generation, so it applies unless a start or stop comes first.
  postStep(generation, [](VoiceActivityDetector& self) { self.isSpeaking_.assign(false); });
  log_.debug("VAD recalibrating noise floor");
}

void VoiceActivityDetector::postStep(std::uint64_t generation, std::function<void(VoiceActivityDetector&)> step) {
  main_.post([alive = std::weak_ptr<int>(lifetime_), self = this, generation, step = std::move(step)] {
    // The lifetime token is checked before self is touched.
    if (!alive.lock()) return;
    if (self->tap_->generation.load(std::memory_order_acquire) != generation) return;
    step(*self);
  });
}

void VoiceActivityDetector::processBuffer(Tap& tap, const AudioBuffer& buffer) {
  const float level = rmsLevel(buffer);
  const double now = buffer.audioTime;
  const float multiplier = tap.multiplier.load(std::memory_order_relaxed);
  const double hold = tap.hold.load(std::memory_order_relaxed);

  VoiceActivityStep step;
  std::uint64_t generation;
  {
    std::lock_guard lock(tap.mutex);
    // Read together with the core step under one lock, so beginGeneration cannot fall between
    // them.
    generation = tap.generation.load(std::memory_order_acquire);
    step = tap.core.process(level, now, multiplier, hold);
  }

  postStep(generation, [level = step.level](VoiceActivityDetector& self) { self.currentRMS_.assign(level); });
  if (step.calibratedFloor) log_.debug(logFormat("VAD calibrated — noise floor: %f", double(*step.calibratedFloor)));
  if (step.speechStart) {
    postStep(generation, [](VoiceActivityDetector& self) {
      // Assigns only on a change, so a run of loud buffers does not reassign true.
      if (!self.isSpeaking_.get()) self.isSpeaking_.assign(true);
    });
  } else if (step.silenceNotice) {
    postStep(generation, [](VoiceActivityDetector& self) {
      if (self.isSpeaking_.get()) self.isSpeaking_.assign(false);
    });
  }

  std::shared_ptr<const AudioBufferHandler> handler;
  {
    std::lock_guard lock(tap.handlerMutex);
    // Copied under the lock and called outside it, so a slow handler never holds the lock that
    // setOnAudioBuffer takes.
    handler = tap.onAudioBuffer;
  }
  if (handler) (*handler)(buffer, buffer.audioTime);
}

float VoiceActivityDetector::noiseFloor() const {
  std::lock_guard lock(tap_->mutex);
  return tap_->core.noiseFloor;
}

bool VoiceActivityDetector::isCalibrating() const {
  std::lock_guard lock(tap_->mutex);
  return tap_->core.isCalibrating;
}

std::vector<float> VoiceActivityDetector::calibrationSamples() const {
  std::lock_guard lock(tap_->mutex);
  return tap_->core.calibrationSamples;
}

float VoiceActivityDetector::smoothedRMS() const {
  std::lock_guard lock(tap_->mutex);
  return tap_->core.smoothedRMS;
}

double VoiceActivityDetector::lastAboveThresholdTime() const {
  std::lock_guard lock(tap_->mutex);
  return tap_->core.lastAboveThresholdTime;
}

}  // namespace cw
