#include "app/capture/FramePath.h"

#include "platform/media/filters/StretchScaler.h"
#include "platform/vcam/ProviderConnection.h"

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

// The virtual camera's frames live in memory files the extension maps. They come from a pool
// that takes each back once nobody holds it: the connection keeps the last ones it sent (the
// extension and its readers may still read them), one may wait for the extension's request and
// one be on its way to the connector; so these, plus the one being filled, stay in use and the
// pool never makes more once it has them.
struct FramePath::VirtualCameraFrames {
  static constexpr std::size_t kInUse = vcam::ProviderConnection::kRetainedBuffers + 3;
  PixelBufferPool pool{kVirtualCameraWidth, kVirtualCameraHeight, PixelBuffer::Backing::memfd, kInUse};
  filters::StretchScaler scaler;

  std::shared_ptr<PixelBuffer> take() { return pool.take(); }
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
  // The camera's own size: a reduced frame's picture stands for it.
  const int width = frame->fullWidth();
  const int height = frame->fullHeight();

  // One evaluation of the chain; everything below shares its result.
  PixelBufferRef picture = frame;
  if (processor_ && snapshot_) picture = processor_->process(frame, *snapshot_);
  if (!picture) picture = frame;

  publish(picture, double(width) / double(height));
  // Reduced frames come only while the previews alone need the camera, and serve only them: a
  // movie or the virtual camera made from one would be blurred. A switch to the full size
  // leaves out the few frames already decoded reduced.
  if (frame->isReduced()) return;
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
