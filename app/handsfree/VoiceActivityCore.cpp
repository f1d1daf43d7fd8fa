/*
 * Turns one buffer's loudness into a speech decision: smooth the level, set the floor from the
 * first ten buffers, derive the threshold, let the floor drift while quiet, then compare.
 */
#include "app/handsfree/VoiceActivityCore.h"

#include <algorithm>
#include <cmath>

namespace cw {

void VoiceActivityCore::resetCalibration() {
  isCalibrating = true;
  calibrationSamples.clear();
  smoothedRMS = 0;
  lastAboveThresholdTime = 0;
}

VoiceActivityStep VoiceActivityCore::process(float level, double now, float multiplier, double holdSeconds) {
  // A NaN would stick in the smoothed level and break the calibration sort.
  if (!std::isfinite(level)) level = 0;
  VoiceActivityStep step;
  step.level = level;
  // E.g. a previous smoothed level of 0.01 and a new level of 0.02 give 0.013.
  smoothedRMS = kSmoothingKeep * smoothedRMS + kSmoothingTake * level;

  if (isCalibrating) {
    calibrationSamples.push_back(level);
    if (calibrationSamples.size() >= kCalibrationBuffers) {
      std::vector<float> sorted = calibrationSamples;
      std::sort(sorted.begin(), sorted.end());
      // Index 5 of ten is the upper middle value, so a few loud buffers cannot raise the floor.
      float median = sorted[sorted.size() / 2];
      noiseFloor = median > kMinNoiseFloor ? median : kMinNoiseFloor;
      smoothedRMS = noiseFloor;
      isCalibrating = false;
      step.calibratedFloor = noiseFloor;
    }
  }

  float threshold = multiplier * noiseFloor;
  // The negated compare also catches NaN; 2.5 × 0.002 = 0.005 is raised to 0.008.
  if (!(threshold > kMinThreshold)) threshold = kMinThreshold;
  step.threshold = threshold;

  if (smoothedRMS < threshold) {
    // Floor 0.005 and smoothed 0.003 give 0.00494.
    noiseFloor = noiseFloor + (smoothedRMS - noiseFloor) * kFloorFollowRate;
    if (!(noiseFloor > kMinNoiseFloor)) noiseFloor = kMinNoiseFloor;
  }
  // A level exactly at the threshold counts as quiet.
  if (threshold < smoothedRMS) {
    lastAboveThresholdTime = now;
    step.speechStart = true;
  } else if (now - lastAboveThresholdTime > holdSeconds) {
    step.silenceNotice = true;
  }
  return step;
}

float rmsLevel(const AudioBuffer& buffer) {
  if (!buffer.hasSamples()) return 0;
  float sum = 0;
  const unsigned stride = buffer.channelCount;
  const float* p = buffer.samples.data();
  // A stride of channelCount reads channel 0 of each interleaved frame; samples 0.3 and −0.4 give
  // about 0.354.
  for (std::size_t f = 0; f < buffer.frameCount; ++f, p += stride) sum += *p * *p;
  return std::sqrt(sum / float(buffer.frameCount));
}

}  // namespace cw
