#include "app/capture/FramePath.h"

#include <array>

#include "platform/media/filters/StretchScaler.h"

namespace cw {

// At most one publication waits on the main queue; a newer frame replaces the waiting one, so
// a busy main thread never falls behind the camera.
struct FramePath::Mailbox {
  std::mutex mutex;
  PixelBufferRef frame;
  double aspectRatio = 0;
  bool posted = false;
  std::function<void(CameraImageRef, double)> publish;
};

// The virtual camera's frames live in memory files the extension maps. They go round a small
// ring, so the buffer being filled is never the one just handed over, which the extension may
// still be sending.
struct FramePath::VirtualCameraFrames {
  static constexpr std::size_t kRing = 3;
  std::array<std::shared_ptr<PixelBuffer>, kRing> ring;
  std::size_t next = 0;
  filters::StretchScaler scaler;

  std::shared_ptr<PixelBuffer> take() {
    std::shared_ptr<PixelBuffer>& slot = ring[next];
    next = (next + 1) % kRing;
    // Still held here (queued in the connector): that one stays with its holder.
    if (!slot || slot.use_count() > 1)
      slot = PixelBuffer::make(kVirtualCameraWidth, kVirtualCameraHeight, 0, PixelBuffer::Backing::memfd);
    return slot;
  }
};

FramePath::FramePath(Services s)
    : mainQueue_(s.mainQueue),
      recorder_(s.recorder),
      processor_(std::move(s.videoProcessor)),
      mailbox_(std::make_shared<Mailbox>()),
      virtualCamera_(std::make_unique<VirtualCameraFrames>()) {
  mailbox_->publish = std::move(s.publishPreview);
}

FramePath::~FramePath() = default;

void FramePath::setVirtualCameraEnabled(bool enabled) { virtualCameraEnabled_.store(enabled, std::memory_order_relaxed); }

void FramePath::setVirtualCameraSink(VirtualCameraFrameSink* sink) {
  std::lock_guard lock(sinkMutex_);
  sink_ = sink;
}

void FramePath::didOutputVideoFrame(PixelBufferRef frame) {
  if (!frame || frame->width() < 1 || frame->height() < 1) return;
  const HostTime time = frame->hostTime();
  const int width = frame->width();
  const int height = frame->height();

  // One evaluation of the chain; everything below shares its result.
  PixelBufferRef picture = frame;
  if (processor_ && snapshot_) picture = processor_->process(frame, *snapshot_);
  if (!picture) picture = frame;

  publish(picture, double(width) / double(height));
  if (virtualCameraEnabled_.load(std::memory_order_relaxed)) sendToVirtualCamera(picture);
  if (recorder_.isWritingFrames()) recorder_.writeVideoFrame(picture, width, height, time);
}

void FramePath::didOutputAudioBuffer(AudioSampleBufferRef buffer) {
  if (buffer) recorder_.writeAudio(buffer);
}

void FramePath::publish(const PixelBufferRef& frame, double aspectRatio) {
  {
    std::lock_guard lock(mailbox_->mutex);
    mailbox_->frame = frame;
    mailbox_->aspectRatio = aspectRatio;
    if (mailbox_->posted) return;
    mailbox_->posted = true;
  }
  mainQueue_.post([weak = std::weak_ptr<Mailbox>(mailbox_)] {
    auto box = weak.lock();
    if (!box) return;
    PixelBufferRef newest;
    double aspect = 0;
    {
      std::lock_guard lock(box->mutex);
      newest = std::move(box->frame);
      aspect = box->aspectRatio;
      box->posted = false;
    }
    if (box->publish) box->publish(std::move(newest), aspect);
  });
}

void FramePath::sendToVirtualCamera(const PixelBufferRef& frame) {
  std::lock_guard lock(sinkMutex_);
  if (!sink_) return;
  std::shared_ptr<PixelBuffer> out = virtualCamera_->take();
  if (!out) return;
  // Each axis on its own: another aspect ratio is stretched to fill, never cropped.
  virtualCamera_->scaler.scale(*frame, *out);
  out->setHostTime(frame->hostTime());
  ++virtualCameraFrames_;
  sink_->send(std::move(out));
}

}  // namespace cw
