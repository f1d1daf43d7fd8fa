// AudioSampleBuffer: one block of captured microphone audio that outlives its callback:
// interleaved 32-bit float samples, their format, and the host time of the first frame in
// nanoseconds on CLOCK_MONOTONIC (the clock of every video frame). Shared by reference and
// never written once shared.
//
//   AudioSampleBufferRef b = ...;    // from the session's audio data output
//   double seconds = double(b->frameCount) / b->sampleRate;
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/media/PixelBuffer.h"

namespace cw {

struct AudioSampleBuffer {
  std::vector<float> samples;  // frameCount x channelCount values, frame by frame
  std::size_t frameCount = 0;
  unsigned channelCount = 0;
  double sampleRate = 0;  // frames per second
  HostTime hostTime = 0;  // of the first frame
};

using AudioSampleBufferRef = std::shared_ptr<const AudioSampleBuffer>;

}  // namespace cw
