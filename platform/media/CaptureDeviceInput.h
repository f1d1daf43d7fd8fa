// CaptureDeviceInput: a camera or a microphone as an input of a capture session. Making one
// fails when the device cannot be used now (gone, or it cannot be opened).
//
//   std::string why;
//   if (auto input = CaptureDeviceInput::make(camera, &why)) session.addInput(input);
#pragma once

#include <memory>
#include <string>

#include "platform/media/CameraDevice.h"
#include "platform/media/CaptureAccess.h"
#include "platform/media/MicrophoneDevice.h"

namespace cw {

class CaptureDeviceInput {
 public:
  // Null (and the reason in `error`) when the device cannot be used now. Any thread; may block
  // briefly while the device is tried.
  [[nodiscard]] static std::shared_ptr<CaptureDeviceInput> make(std::shared_ptr<CameraDevice> camera,
                                                                std::string* error = nullptr);
  [[nodiscard]] static std::shared_ptr<CaptureDeviceInput> make(std::shared_ptr<MicrophoneDevice> microphone,
                                                                std::string* error = nullptr);

  [[nodiscard]] CaptureMediaType mediaType() const { return camera_ ? CaptureMediaType::video : CaptureMediaType::audio; }
  // Exactly one of the two is set.
  [[nodiscard]] const std::shared_ptr<CameraDevice>& camera() const { return camera_; }
  [[nodiscard]] const std::shared_ptr<MicrophoneDevice>& microphone() const { return microphone_; }
  [[nodiscard]] const std::string& uniqueID() const { return camera_ ? camera_->uniqueID() : microphone_->uniqueID(); }

 private:
  CaptureDeviceInput(std::shared_ptr<CameraDevice> camera, std::shared_ptr<MicrophoneDevice> microphone)
      : camera_(std::move(camera)), microphone_(std::move(microphone)) {}
  std::shared_ptr<CameraDevice> camera_;
  std::shared_ptr<MicrophoneDevice> microphone_;
};

}  // namespace cw
