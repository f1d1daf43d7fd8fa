// SyntheticCamera: a camera that draws its frames (SyntheticFrame) in BGRA, at the rate of its
// active frame duration (else the active format's highest rate). In real time it runs a thread
// of its own; stepped, it makes one frame per step() on the caller's thread, stamped with a host
// time that advances by exactly one frame duration, so tests decide when frames arrive.
//
// A camera set up for MJPEG (its formats' pixel format) draws its first kMjpegPictures frames
// with sensor-like noise once per size, encodes them as MJPEG and serves them in turn, each
// decoded to BGRA on its thread as a real MJPEG camera's frames are: frame N shows picture
// N modulo kMjpegPictures. Those are decoded reduced while the consumers need less than the
// full picture (frameSizeLimit), as a real MJPEG camera's are; drawn frames stay full size.
//
// Failure injection for tests: input creation fails, a preset is refused, locking fails, the
// frame-duration setters throw (with or without a reason), the camera disappears.
//
//   auto cam = std::make_shared<SyntheticCamera>(description, SyntheticCamera::Pacing::stepped);
//   cam->startStreaming(handler);
//   cam->step();                        // handler gets frame 0
//   cam->setDurationFault(SyntheticCamera::DurationFault::throwWithoutReason);
//
// Any thread; step() on one thread at a time.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "platform/media/CameraDevice.h"
#include "platform/media/MjpegReplay.h"

namespace cw {

class SyntheticCamera final : public CameraDevice {
 public:
  enum class Pacing { realTime, stepped };
  enum class DurationFault { none, throwWithReason, throwWithoutReason };
  static constexpr const char* kDurationFaultReason = "the synthetic camera refuses this frame duration";
  static constexpr double kDefaultRate = 30;  // frames per second, for a format without ranges
  static constexpr int kMjpegPictures = 8;
  static constexpr int kMjpegNoise = 4;  // sensor noise of the MJPEG pictures, +- this in each channel

  SyntheticCamera(CameraDescription description, Pacing pacing);
  // Stops streaming.
  ~SyntheticCamera() override;

  // ---- Failure injection ----
  void setInputCreationFails(bool fails) { inputCreationFails_ = fails; }
  void setLockFails(bool fails) { lockFails_ = fails; }
  void setDurationFault(DurationFault fault) { durationFault_ = fault; }
  void setPresetRefused(CaptureSessionPreset preset, bool refused);
  // Gone for good: no frames, no lock, no input; a running stream ends.
  void disappear();
  [[nodiscard]] bool isConnected() const { return connected_; }

  // ---- Streaming ----
  // Stepped pacing: makes and delivers the next frame; false when not streaming.
  bool step();
  [[nodiscard]] std::uint64_t framesDelivered() const { return delivered_; }
  // Times the stream was opened, restarts for a new format or rate included.
  [[nodiscard]] int streamStarts() const { return streamStarts_; }
  // Frames per second the stream runs at now.
  [[nodiscard]] double currentFrameRate() const;

  [[nodiscard]] bool supportsPreset(CaptureSessionPreset preset) const override;
  [[nodiscard]] std::string inputError() const override;
  bool startStreaming(FrameHandler handler) override;
  void stopStreaming() override;
  [[nodiscard]] bool isStreaming() const override;

 protected:
  [[nodiscard]] bool canLock() const override { return connected_ && !lockFails_; }
  void willSetFrameDuration(FrameDuration duration) override;
  void configurationDidChange() override;

 private:
  struct Stream;
  void openStream(std::unique_lock<std::mutex>& lock);
  void closeStream(std::unique_lock<std::mutex>& lock);
  void run(Stream* stream);
  // Makes frame `index` of the active format, stamped `hostTime`; null when it cannot.
  PixelBufferRef makeFrame(Stream& stream, std::uint64_t index, HostTime hostTime);

  const Pacing pacing_;
  std::atomic<bool> inputCreationFails_{false};
  std::atomic<bool> lockFails_{false};
  std::atomic<DurationFault> durationFault_{DurationFault::none};
  std::atomic<bool> connected_{true};
  std::atomic<std::uint64_t> delivered_{0};
  std::atomic<int> streamStarts_{0};

  mutable std::mutex mutex_;  // the stream and the refused presets
  std::set<CaptureSessionPreset> refused_;
  std::map<std::pair<int, int>, std::shared_ptr<MjpegReplay>> replays_;  // by size, made once
  FrameHandler handler_;
  std::unique_ptr<Stream> stream_;
  std::uint64_t nextIndex_ = 0;
};

}  // namespace cw
