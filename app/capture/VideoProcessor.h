// VideoProcessor: the enhancement filter chain of the camera picture, and the snapshot of the
// seven enhancement values that carries the settings to the frame path. Only the snapshot
// exists so far; the CPU filter chain on BGRA buffers comes with the frame path.
//
//   VideoProcessor::Snapshot s(enhancementModel);   // main thread
//   processingQueue.post([s] { ... });              // the frame path's only view of the settings
#pragma once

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
    // Copies the model's seven values; a value beyond single precision becomes infinite.
    // Main thread (the model's thread).
    explicit Snapshot(const CameraEnhancementModel& model);
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
  };
};

}  // namespace cw
