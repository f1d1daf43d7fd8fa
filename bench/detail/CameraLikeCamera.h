// A camera for the capture benchmarks that delivers noisy camera-like pictures
// (cameraLikeFrames) in real time at its active rate, each copied into a buffer of its own
// pool as a driver's would be, through the same device interface as the synthetic camera's.
// Its backend offers the one camera.
//
//   CameraLikeBackend cameras(SyntheticCameraSetup{...});   // sizes and rates
//   CaptureSessionController session({..., cameras, ...});
//   cameras.cameraLike()->framesDelivered();
//
// Any thread; the streaming calls on the session queue.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "bench/detail/CameraLikeFrames.h"
#include "platform/media/CameraBackend.h"
#include "platform/media/SyntheticCameraBackend.h"

namespace cw::bench {

class CameraLikeCamera final : public CameraDevice {
 public:
  static constexpr int kPictures = 16;  // distinct pictures, shown in turn

  explicit CameraLikeCamera(CameraDescription description) : CameraDevice(std::move(description)) {}
  ~CameraLikeCamera() override { stopStreaming(); }

  bool startStreaming(FrameHandler handler) override {
    stopStreaming();
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
    open();
    return true;
  }
  void stopStreaming() override {
    std::lock_guard lock(mutex_);
    close();
    handler_ = nullptr;
  }
  [[nodiscard]] bool isStreaming() const override {
    std::lock_guard lock(mutex_);
    return thread_.joinable();
  }
  [[nodiscard]] std::uint64_t framesDelivered() const { return delivered_; }

 protected:
  // A new format or rate: the stream starts over in it.
  void configurationDidChange() override {
    std::lock_guard lock(mutex_);
    if (!thread_.joinable()) return;
    close();
    open();
  }

 private:
  void open() {
    const auto format = activeFormat();
    const int w = format ? format->width : 640, h = format ? format->height : 480;
    const FrameDuration d = activeMinFrameDuration();
    const double rate = d.isValid() ? 1.0 / d.seconds() : (format && format->maxFrameRate() > 0 ? format->maxFrameRate() : 30);
    auto& pictures = pictures_[{w, h}];
    if (pictures.empty()) pictures = cameraLikeFrames(w, h, kPictures);
    auto pool = std::make_shared<PixelBufferPool>(w, h);
    stopping_ = false;
    thread_ = std::thread([this, &pictures, pool, interval = std::chrono::duration<double>(1.0 / rate),
                           handler = handler_] {
      auto next = std::chrono::steady_clock::now();
      for (std::uint64_t i = 0;; ++i) {
        {
          std::unique_lock wait(wakeMutex_);
          if (wake_.wait_until(wait, next, [this] { return stopping_; })) return;
        }
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(interval);
        if (auto now = std::chrono::steady_clock::now(); next < now) next = now;  // late: no catching up
        std::shared_ptr<PixelBuffer> frame = pool->take();
        if (!frame) continue;
        const PixelBuffer& picture = *pictures[i % pictures.size()];
        std::memcpy(frame->mutableRow(0), picture.row(0), picture.byteCount());
        frame->setHostTime(hostTimeNow());
        handler(std::move(frame));
        ++delivered_;
      }
    });
  }
  void close() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard wait(wakeMutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  mutable std::mutex mutex_;  // the stream
  FrameHandler handler_;
  std::thread thread_;
  std::mutex wakeMutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::map<std::pair<int, int>, std::vector<std::shared_ptr<PixelBuffer>>> pictures_;
  std::atomic<std::uint64_t> delivered_{0};
};

class CameraLikeBackend final : public CameraBackend {
 public:
  explicit CameraLikeBackend(const SyntheticCameraSetup& setup)
      : camera_(std::make_shared<CameraLikeCamera>(SyntheticCameraBackend::describe(setup, "camera-like-1"))) {}
  [[nodiscard]] std::vector<std::shared_ptr<CameraDevice>> discoverCameras() override { return {camera_}; }
  [[nodiscard]] std::shared_ptr<CameraDevice> camera(const std::string& uniqueID) const override {
    return uniqueID == camera_->uniqueID() ? camera_ : nullptr;
  }
  [[nodiscard]] bool probeAccess() override { return true; }
  [[nodiscard]] std::string name() const override { return "camera-like"; }
  [[nodiscard]] const std::shared_ptr<CameraLikeCamera>& cameraLike() const { return camera_; }

 private:
  std::shared_ptr<CameraLikeCamera> camera_;
};

}  // namespace cw::bench
