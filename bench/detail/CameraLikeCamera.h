// A camera for the capture benchmarks that delivers noisy camera-like pictures
// (cameraLikeFrames) in real time at its active rate, through the same device interface as the
// synthetic camera's. Raw, each picture is copied into a buffer of its own pool as a driver's
// would be; as MJPEG (the setup's mjpeg), the pictures are encoded once and each frame is
// decoded into the pool's buffer by the conversion V4L2 MJPEG frames take (MjpegReplay), on
// the camera's thread ("cw-camera"), whose CPU time in the decoding it counts.
// Its backend offers the one camera.
//
//   CameraLikeBackend cameras(SyntheticCameraSetup{...});   // sizes and rates
//   CaptureSessionController session({..., cameras, ...});
//   cameras.cameraLike()->framesDelivered();
//
// Any thread; the streaming calls on the session queue.
#pragma once

#include <pthread.h>
#include <time.h>

#include <atomic>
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
#include "platform/media/MjpegReplay.h"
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
  // CPU time the camera's thread spent decoding MJPEG so far, and the frames it decoded.
  [[nodiscard]] std::int64_t decodeCpuNs() const { return decodeCpuNs_; }
  [[nodiscard]] std::uint64_t framesDecoded() const { return decoded_; }
  // Of the encoded pictures of the active size (0 before the first stream or when raw).
  [[nodiscard]] std::size_t encodedBytes() const { return encodedBytes_; }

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
    std::shared_ptr<MjpegReplay> replay;
    if (format && format->pixelFormat == CameraPixelFormat::mjpeg) {
      auto& made = replays_[{w, h}];
      if (!made) made = std::make_shared<MjpegReplay>(pictures);
      replay = made;
      encodedBytes_ = replay->encodedBytes();
    }
    auto pool = std::make_unique<PixelBufferPool>(w, h);
    stopping_ = false;
    thread_ = std::thread([this, &pictures, replay, pool = std::move(pool),
                           interval = std::chrono::duration<double>(1.0 / rate), handler = handler_]() mutable {
      auto next = std::chrono::steady_clock::now();
      for (std::uint64_t i = 0;; ++i) {
        {
          std::unique_lock wait(wakeMutex_);
          if (wake_.wait_until(wait, next, [this] { return stopping_; })) return;
        }
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(interval);
        if (auto now = std::chrono::steady_clock::now(); next < now) next = now;  // late: no catching up
        // As the synthetic camera: MJPEG decodes reduced while the consumers need less.
        if (replay) {
          const FrameSize size = replay->outputSize(frameSizeLimit());
          fitPool(pool, size.width, size.height);
        }
        std::shared_ptr<PixelBuffer> frame = pool->take();
        if (!frame) continue;
        if (replay) {
          const std::int64_t cpu0 = threadCpuNs();
          const bool decoded = replay->decode(i, *frame);
          decodeCpuNs_ += threadCpuNs() - cpu0;
          if (!decoded) continue;
          ++decoded_;
        } else {
          const PixelBuffer& picture = *pictures[i % pictures.size()];
          std::memcpy(frame->mutableRow(0), picture.row(0), picture.byteCount());
        }
        frame->setHostTime(hostTimeNow());
        handler(std::move(frame));
        ++delivered_;
      }
    });
    pthread_setname_np(thread_.native_handle(), "cw-camera");
  }
  static std::int64_t threadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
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
  std::map<std::pair<int, int>, std::shared_ptr<MjpegReplay>> replays_;
  std::atomic<std::uint64_t> delivered_{0};
  std::atomic<std::uint64_t> decoded_{0};
  std::atomic<std::int64_t> decodeCpuNs_{0};
  std::atomic<std::size_t> encodedBytes_{0};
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
