// VoiceActivityCore: the per-buffer arithmetic of voice-activity detection, with time as a
// parameter: loudness, smoothing, noise-floor calibration, the adaptive floor, the speech
// threshold and the hold. Loudness in 32-bit floats, times in 64-bit seconds. No threads, no
// clock; the detector's shell guards it and posts what a step reports.
//
//   VoiceActivityCore core;
//   VoiceActivityStep s = core.process(rmsLevel(buffer), buffer.audioTime, 2.5f, 0.5);
//   if (s.speechStart) ...; else if (s.silenceNotice) ...;
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/media/AudioBuffer.h"

namespace cw {

// What one buffer produced, for the shell to post.
struct VoiceActivityStep {
  float level = 0;        // raw loudness of the buffer
  float threshold = 0;    // the threshold this buffer was judged against
  bool speechStart = false;    // smoothed level above the threshold
  bool silenceNotice = false;  // at or below it, and longer than the hold since the last speech
  std::optional<float> calibratedFloor;  // calibration ended in this buffer with this floor
};

struct VoiceActivityCore {
  static constexpr float kInitialNoiseFloor = 0.005f;
  static constexpr float kMinNoiseFloor = 0.0003f;
  static constexpr float kMinThreshold = 0.008f;
  static constexpr float kSmoothingKeep = 0.7f;  // weight of the previous smoothed level
  static constexpr float kSmoothingTake = 0.3f;  // weight of the new level
  static constexpr float kFloorFollowRate = 0.03f;  // share of the gap closed per quiet buffer
  static constexpr std::size_t kCalibrationBuffers = 10;

  bool isCalibrating = true;
  std::vector<float> calibrationSamples;
  float noiseFloor = kInitialNoiseFloor;
  float smoothedRMS = 0;
  double lastAboveThresholdTime = 0;  // seconds

  VoiceActivityCore() { calibrationSamples.reserve(kCalibrationBuffers); }

  // Starts a new calibration; the floor keeps its value until it ends.
  void resetCalibration();
  // One buffer of loudness `level` at time `now`. A level that is not finite counts as 0.
  VoiceActivityStep process(float level, double now, float multiplier, double holdSeconds);
};

// Root mean square of channel 0, summed in 32-bit floats. 0 for a buffer without samples.
[[nodiscard]] float rmsLevel(const AudioBuffer& buffer);

}  // namespace cw
