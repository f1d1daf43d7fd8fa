// AudioBuffer: a view of one block of captured audio, interleaved 32-bit float samples with
// the block's format and the audio time of its first frame. Valid only during the callback
// that receives it; copy what must outlive it.
//
//   void onBuffer(const AudioBuffer& b) {
//     for (std::size_t f = 0; f < b.frameCount; ++f) use(b.sample(f, 0));
//   }
#pragma once

#include <cstddef>
#include <span>

namespace cw {

struct AudioBuffer {
  std::span<const float> samples;  // frameCount x channelCount values, frame by frame
  std::size_t frameCount = 0;
  unsigned channelCount = 0;
  double sampleRate = 0;  // frames per second
  double audioTime = 0;   // seconds, when the first frame was captured (a microphone's: the host clock)

  // True when the samples hold every frame of every channel.
  [[nodiscard]] bool hasSamples() const {
    return channelCount > 0 && frameCount > 0 && samples.size() / channelCount >= frameCount;
  }
  // Requires hasSamples(), frame < frameCount and channel < channelCount.
  [[nodiscard]] float sample(std::size_t frame, unsigned channel) const {
    return samples[frame * channelCount + channel];
  }
};

}  // namespace cw
