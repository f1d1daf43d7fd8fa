// VideoProcessor: the enhancement filter chain of the camera picture, and the snapshot of the
// seven enhancement values that carries the settings to the frame path. In this order, each
// when its value asks for it: skin smoothing, colour controls (brightness, contrast,
// saturation), colour temperature, sharpening, vignette; on the CPU, over strips of rows on
// threads the processor owns.
//
//   VideoProcessor::Snapshot s(enhancementModel);           // main thread
//   processingQueue.post([s] { ... });                      // the frame path's view of the settings
//   PixelBufferRef shown = processor.process(frame, s);     // frame itself when s is neutral
//
// process() runs on one thread at a time (the frame path's queue) and blocks until the frame is
// done. A result other than the input comes from the processor's pool: hold it as long as
// needed, the pool takes it back when its last reference goes.
#pragma once

#include <memory>
#include <optional>

#include "app/capture/enhancement/CameraPreset.h"
#include "app/capture/enhancement/EnhancementPlan.h"
#include "platform/media/PixelBuffer.h"

namespace cw {

class CameraEnhancementModel;

class VideoProcessor {
 public:
  // Single precision; neutral values change nothing in the picture.
  struct Snapshot {
    float brightness = 0;
    float contrast = 1;
    float saturation = 1;
    float temperature = 0;
    float skinSmoothing = 0;
    float sharpening = 0;
    float vignette = 0;

    Snapshot() = default;
    // Copies the model's seven values, cleaned. Main thread (the model's thread).
    explicit Snapshot(const CameraEnhancementModel& model);
    // A preset's or hand-given values, cleaned.
    explicit Snapshot(const EnhancementValues& values);
    // NaN and infinite values (a double beyond single precision too) replaced by their neutral
    // value, so a hand-edited preference cannot fill the picture with NaN.
    [[nodiscard]] Snapshot cleaned() const;
    [[nodiscard]] bool isNeutral() const { return *this == Snapshot{}; }
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
  };

  // Threads the processor uses unless told: the processors the machine has, at most this.
  static constexpr int kMaxDefaultThreads = 4;
  [[nodiscard]] static int defaultThreadCount();

  // Which steps `snapshot` (cleaned first) runs and with what, on a picture `scale` times the
  // camera's size (a reduced frame's 1/2, 1/4, 1/8): the blurs' radii shrink with it, so a
  // reduced picture looks as the full-size one would at that size. Pure.
  [[nodiscard]] static EnhancementPlan plan(const Snapshot& snapshot, float scale = 1);

  // `threads` counts the calling thread; the others start with the first frame to filter.
  explicit VideoProcessor(int threads = defaultThreadCount());
  ~VideoProcessor();
  VideoProcessor(const VideoProcessor&) = delete;
  VideoProcessor& operator=(const VideoProcessor&) = delete;

  [[nodiscard]] int threadCount() const;

  // The enhanced picture, with the input's host time and full size, alpha 255; a reduced
  // input is enhanced for its reduction (plan's scale). The input itself, untouched,
  // when no step runs, and when no buffer can be had for the result. Null for a null input.
  [[nodiscard]] PixelBufferRef process(const PixelBufferRef& image, const Snapshot& snapshot);
  // No snapshot: enhancement is off, the input itself.
  [[nodiscard]] PixelBufferRef process(const PixelBufferRef& image, const std::optional<Snapshot>& snapshot);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace cw
