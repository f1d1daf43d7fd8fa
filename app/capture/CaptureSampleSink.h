// CaptureSampleSink: where the capture session's samples go: every camera frame (BGRA, with its
// host time) and every microphone buffer, on the processing queue
// ("com.cuewright.videoProcessing"), one at a time and in order. The frame path implements it;
// a frame that arrives while the last one still waits is discarded before it gets here.
//
//   controller.setSampleSink(framePath);   // a std::shared_ptr<CaptureSampleSink>, held weakly
#pragma once

#include "platform/media/AudioSampleBuffer.h"
#include "platform/media/PixelBuffer.h"

namespace cw {

class CaptureSampleSink {
 public:
  virtual ~CaptureSampleSink() = default;
  // Processing queue.
  virtual void didOutputVideoFrame(PixelBufferRef frame) = 0;
  // Processing queue.
  virtual void didOutputAudioBuffer(AudioSampleBufferRef buffer) = 0;
};

}  // namespace cw
