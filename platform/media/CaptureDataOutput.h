// CaptureDataOutput: the session's outputs that hand samples to a delegate on a queue of the
// owner's choosing: VideoDataOutput (BGRA pixel buffers; a frame that arrives while the last one
// still waits for its delegate is discarded, so a slow consumer never builds a backlog) and
// AudioDataOutput (every microphone buffer, in order).
//
// The video output also says how large a picture its consumer needs at most; the camera may
// then deliver frames reduced (PixelBuffer::isReduced), never below that size.
//
//   auto video = std::make_shared<VideoDataOutput>();
//   video->setSampleBufferDelegate([](PixelBufferRef f) { ... }, processingQueue);
//   video->setMaximumFrameSize({960, 320});   // only a small preview shows
//   session.addOutput(video);
//
// Any thread; deliver() on the session's capture threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/foundation/Scheduler.h"
#include "platform/media/AudioSampleBuffer.h"
#include "platform/media/CameraFormat.h"
#include "platform/media/CaptureAccess.h"
#include "platform/media/PixelBuffer.h"

namespace cw {

class CaptureOutput {
 public:
  virtual ~CaptureOutput() = default;
  [[nodiscard]] virtual CaptureMediaType mediaType() const = 0;
};

class VideoDataOutput final : public CaptureOutput {
 public:
  using Delegate = std::function<void(PixelBufferRef)>;

  [[nodiscard]] CaptureMediaType mediaType() const override { return CaptureMediaType::video; }
  // Frames are BGRA, the only pixel format this output delivers; late frames are always
  // discarded.
  [[nodiscard]] static constexpr bool alwaysDiscardsLateVideoFrames() { return true; }

  // Frames go to `delegate` on `queue` (which outlives the output) from now on.
  void setSampleBufferDelegate(Delegate delegate, Scheduler& queue);
  // Posts the frame to the delegate unless one still waits. Capture thread; never blocks.
  void deliver(PixelBufferRef frame);
  // The most the consumer needs; none: the camera's full size. From the next frame the camera
  // makes on. Any thread; never blocks.
  void setMaximumFrameSize(FrameSizeLimit size);
  [[nodiscard]] FrameSizeLimit maximumFrameSize() const;
  [[nodiscard]] std::uint64_t deliveredFrames() const { return shared_->delivered; }
  [[nodiscard]] std::uint64_t discardedFrames() const { return shared_->discarded; }

 private:
  struct Shared {
    std::mutex mutex;
    Delegate delegate;
    Scheduler* queue = nullptr;
    std::atomic<bool> waiting{false};
    std::atomic<std::uint64_t> delivered{0};
    std::atomic<std::uint64_t> discarded{0};
  };
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  std::atomic<std::uint64_t> maximumSize_{0};  // width in the high half, height in the low
};

class AudioDataOutput final : public CaptureOutput {
 public:
  using Delegate = std::function<void(AudioSampleBufferRef)>;

  [[nodiscard]] CaptureMediaType mediaType() const override { return CaptureMediaType::audio; }
  void setSampleBufferDelegate(Delegate delegate, Scheduler& queue);
  // Posts the buffer to the delegate. Capture thread; never blocks.
  void deliver(AudioSampleBufferRef buffer);

 private:
  struct Shared {
    std::mutex mutex;
    Delegate delegate;
    Scheduler* queue = nullptr;
  };
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace cw
