// AudioSamples: one owned block of interleaved PCM audio, 32-bit float or 16-bit integer, with
// its format and the monotonic host time of its first frame. Unlike AudioBuffer (a view valid
// only during a capture callback) it can be queued and handed to another thread.
//
//   writer.appendAudio(AudioSamples::fromCapture(buffer));      // in an AudioInput callback
//   writer.appendAudio(AudioSamples::fromInt16(pcm, 2, 48000, hostTime));
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "platform/media/AudioBuffer.h"
#include "platform/media/PixelBuffer.h"

namespace cw {

struct AudioSamples {
  // Interleaved, frameCount() x channelCount values.
  std::variant<std::vector<float>, std::vector<std::int16_t>> samples;
  unsigned channelCount = 0;
  double sampleRate = 0;  // frames per second
  HostTime hostTime = 0;  // of the first frame

  [[nodiscard]] static AudioSamples fromFloat(std::span<const float> interleaved, unsigned channels, double rate,
                                              HostTime time) {
    return {std::vector<float>(interleaved.begin(), interleaved.end()), channels, rate, time};
  }
  [[nodiscard]] static AudioSamples fromInt16(std::span<const std::int16_t> interleaved, unsigned channels,
                                              double rate, HostTime time) {
    return {std::vector<std::int16_t>(interleaved.begin(), interleaved.end()), channels, rate, time};
  }

  // A copy of a capture callback's buffer. Its audio time is seconds on the monotonic clock
  // (steady_clock, CLOCK_MONOTONIC), so it converts to host time as it is.
  [[nodiscard]] static AudioSamples fromCapture(const AudioBuffer& b) {
    if (!b.hasSamples()) return {std::vector<float>{}, b.channelCount, b.sampleRate, 0};
    return fromFloat(b.samples.first(b.frameCount * b.channelCount), b.channelCount, b.sampleRate,
                     HostTime(std::llround(b.audioTime * 1e9)));
  }

  [[nodiscard]] bool isFloat() const { return std::holds_alternative<std::vector<float>>(samples); }
  [[nodiscard]] std::size_t valueCount() const {
    return std::visit([](const auto& v) { return v.size(); }, samples);
  }
  // Whole frames held; 0 without channels.
  [[nodiscard]] std::size_t frameCount() const { return channelCount ? valueCount() / channelCount : 0; }
};

}  // namespace cw
