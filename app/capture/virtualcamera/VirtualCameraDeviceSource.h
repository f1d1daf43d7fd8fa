// VirtualCameraDeviceSource: the virtual camera's devices as capture discovery lists them:
// each device of each provider that answers in the runtime folder ("cuewright Camera"), of
// the external kind, with an id that stays the same across the extension's restarts (the
// provider's identifier and the device's name; the device's own identifier is new on every
// start), at the one rate the extension offers (30 fps). The camera discovery adds these to the
// V4L2 devices.
//
//   VirtualCameraDeviceSource virtualCameras(providersFolder);
//   captureDevices.addSource(virtualCameras);   // listed, never opened
//
// The providers are asked on a thread of its own (each answers within 2 s or is left out), so
// a provider that hangs never holds up the caller: devices() asks for a new answer, waits for
// it `answerWait` at most, and otherwise gives the last one. Any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "app/capture/devices/CaptureDevice.h"
#include "app/capture/devices/CaptureDeviceSource.h"

namespace cw {

class VirtualCameraDeviceSource final : public CaptureDeviceSource {
 public:
  static constexpr const char* kIDPrefix = "cuewright-vcam:";
  static constexpr double kFrameRate = 30;
  static constexpr std::chrono::milliseconds kAnswerWait{10};

  explicit VirtualCameraDeviceSource(std::filesystem::path providersFolder,
                                     std::chrono::milliseconds answerWait = kAnswerWait);
  ~VirtualCameraDeviceSource() override;
  VirtualCameraDeviceSource(const VirtualCameraDeviceSource&) = delete;
  VirtualCameraDeviceSource& operator=(const VirtualCameraDeviceSource&) = delete;

  [[nodiscard]] std::vector<CaptureDevice> devices() const;
  [[nodiscard]] std::vector<std::string> deviceNames() const;

  [[nodiscard]] std::vector<CaptureDevice> videoDevices() override { return devices(); }
  [[nodiscard]] std::vector<FrameRateRange> frameRateRanges(const std::string& uniqueID) const override;

  // What the providers say now, waiting for each (2 s at most each).
  [[nodiscard]] static std::vector<CaptureDevice> ask(const std::filesystem::path& providersFolder);

 private:
  void run();

  const std::filesystem::path folder_;
  const std::chrono::milliseconds answerWait_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  mutable std::uint64_t asked_ = 0;
  std::uint64_t answered_ = 0;
  std::vector<CaptureDevice> last_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace cw
