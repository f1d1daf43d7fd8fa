// SystemCaptureDevices: the recording model's device discovery over the camera and microphone
// backends (V4L2 or synthetic cameras, PulseAudio sources) and any added sources: built-in
// cameras first, then external ones, each group in discovery order (a source's cameras after
// the backend's); an id listed twice is listed once, the backend's.
//
//   SystemCaptureDevices devices(cameraBackend, microphoneBackend);
//   devices.addSource(virtualCameraDevices);
//   RecordingModel recording({..., devices, ...});
//
// Main thread only.
#pragma once

#include <vector>

#include "app/capture/devices/CaptureDeviceProvider.h"
#include "app/capture/devices/CaptureDeviceSource.h"
#include "platform/media/CameraBackend.h"
#include "platform/media/MicrophoneBackend.h"

namespace cw {

class SystemCaptureDevices final : public CaptureDeviceProvider {
 public:
  SystemCaptureDevices(CameraBackend& cameras, MicrophoneBackend& microphones)
      : cameras_(cameras), microphones_(microphones) {}

  // The source must outlive this object or be removed first.
  void addSource(CaptureDeviceSource& source);
  void removeSource(CaptureDeviceSource& source);

  // Blocks while the backend looks.
  [[nodiscard]] std::vector<CaptureDevice> videoDevices() override;
  // Blocks while the backend looks.
  [[nodiscard]] std::vector<CaptureDevice> audioDevices() override;
  [[nodiscard]] std::vector<FrameRateRange> frameRateRanges(const std::string& uniqueID) const override;

 private:
  CameraBackend& cameras_;
  MicrophoneBackend& microphones_;
  std::vector<CaptureDeviceSource*> sources_;
};

}  // namespace cw
