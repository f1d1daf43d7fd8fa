// MediaCaptureSession: CaptureSession over camera and microphone devices. At each commit (or
// change outside a transaction) it settles the camera's active format from the preset (falling
// back to High when the camera lacks the preset's size) and, while running, opens what was added
// and closes what was removed. Camera frames and microphone buffers (stamped with host time)
// go to every data output of their media type, from the devices' own threads.
//
//   MediaCaptureSession session;
//   ... configure ...
//   session.startRunning();    // session queue; blocks
//
// Configuration, start and stop on one thread at a time; isRunning() on any thread.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/media/CaptureSession.h"

namespace cw {

class MediaCaptureSession final : public CaptureSession {
 public:
  MediaCaptureSession();
  // Stops running.
  ~MediaCaptureSession() override;
  MediaCaptureSession(const MediaCaptureSession&) = delete;
  MediaCaptureSession& operator=(const MediaCaptureSession&) = delete;

  void beginConfiguration() override;
  void commitConfiguration() override;
  [[nodiscard]] std::vector<std::shared_ptr<CaptureDeviceInput>> inputs() const override;
  [[nodiscard]] bool canAddInput(const CaptureDeviceInput& input) const override;
  void addInput(std::shared_ptr<CaptureDeviceInput> input) override;
  void removeInput(const std::shared_ptr<CaptureDeviceInput>& input) override;
  [[nodiscard]] std::vector<std::shared_ptr<CaptureOutput>> outputs() const override;
  [[nodiscard]] bool canAddOutput(const CaptureOutput& output) const override;
  void addOutput(std::shared_ptr<CaptureOutput> output) override;
  void removeOutput(const std::shared_ptr<CaptureOutput>& output) override;
  [[nodiscard]] bool canSetSessionPreset(CaptureSessionPreset preset) const override;
  void setSessionPreset(CaptureSessionPreset preset) override;
  [[nodiscard]] CaptureSessionPreset sessionPreset() const override;
  void startRunning() override;
  void stopRunning() override;
  [[nodiscard]] bool isRunning() const override { return running_; }

 private:
  struct State;
  void changed();
  void settle();
  static void closeCamera(State& state);

  std::shared_ptr<State> state_;
  int configurationDepth_ = 0;
  std::atomic<bool> running_{false};
};

}  // namespace cw
