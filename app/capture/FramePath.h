// FramePath: the recording model's work on every camera sample, on the processing queue
// ("com.cuewright.videoProcessing"). Each video frame is enhanced once (when a snapshot of the
// enhancement values is set), and that one picture is shared by reference: published to the
// previews through a one-slot mailbox on the main queue, stretched to 1280 x 720 for the virtual
// camera while it is on and a sink is set, and handed to the movie recorder while a recording
// is being written. A frame the camera decoded reduced (while only the previews need it) goes
// to the previews alone. Microphone buffers only go to the recorder. Nothing here waits for the
// main thread.
//
//   auto path = std::make_shared<FramePath>(FramePath::Services{main, recorder, processor,
//       [weak](CameraImageRef f, double aspect) { ... }});
//   session.setSampleSink(path);
//   path->setVirtualCameraEnabled(true);   // any thread
//
// The sample calls and the snapshot run on the processing queue, one at a time; the switches
// may be set from any thread and take effect from the next frame.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "app/capture/CaptureSampleSink.h"
#include "app/capture/enhancement/VideoProcessor.h"
#include "app/capture/recording/MovieRecorder.h"
#include "app/capture/virtualcamera/VirtualCameraFrameSink.h"
#include "platform/foundation/Scheduler.h"

namespace cw {

class FramePath final : public CaptureSampleSink {
 public:
  static constexpr int kVirtualCameraWidth = 1280;  // pixels
  static constexpr int kVirtualCameraHeight = 720;  // pixels

  struct Services {
    Scheduler& mainQueue;
    MovieRecorder& recorder;                         // outlives the frame path
    std::unique_ptr<VideoProcessor> videoProcessor;  // none: frames pass unenhanced
    // Runs on the main queue with the newest frame and its camera's width / height.
    std::function<void(CameraImageRef frame, double aspectRatio)> publishPreview;
  };
  explicit FramePath(Services services);
  ~FramePath() override;
  FramePath(const FramePath&) = delete;
  FramePath& operator=(const FramePath&) = delete;

  // ---- Any thread ----
  void setVirtualCameraEnabled(bool enabled);
  // None stops the frames. Once this returns, the former sink is never called again.
  void setVirtualCameraSink(VirtualCameraFrameSink* sink);
  [[nodiscard]] bool hasVideoProcessor() const { return processor_ != nullptr; }

  // ---- Processing queue ----
  // None: frames pass unenhanced.
  void setEnhancementSnapshot(std::optional<VideoProcessor::Snapshot> snapshot) { snapshot_ = snapshot; }
  [[nodiscard]] const std::optional<VideoProcessor::Snapshot>& enhancementSnapshot() const { return snapshot_; }
  void didOutputVideoFrame(PixelBufferRef frame) override;
  void didOutputAudioBuffer(AudioSampleBufferRef buffer) override;
  // Virtual-camera frames made so far.
  [[nodiscard]] std::uint64_t virtualCameraFramesMade() const { return virtualCameraFrames_; }

 private:
  struct Mailbox;
  struct VirtualCameraFrames;
  void publish(const PixelBufferRef& frame, double aspectRatio);
  void sendToVirtualCamera(const PixelBufferRef& frame);

  Scheduler& mainQueue_;
  MovieRecorder& recorder_;
  std::unique_ptr<VideoProcessor> processor_;
  std::shared_ptr<Mailbox> mailbox_;
  std::unique_ptr<VirtualCameraFrames> virtualCamera_;
  std::optional<VideoProcessor::Snapshot> snapshot_;
  std::atomic<bool> virtualCameraEnabled_{false};
  std::mutex sinkMutex_;  // held while the sink is called or changed
  VirtualCameraFrameSink* sink_ = nullptr;
  std::uint64_t virtualCameraFrames_ = 0;
};

}  // namespace cw
