/*
 * Builds an input around exactly one device. A camera is accepted only when it is non-null and its
 * inputError() is empty, a microphone only when it is non-null. On refusal, the reason goes to the
 * optional error string and null is returned.
 */
#include "platform/media/CaptureDeviceInput.h"

namespace cw {

std::shared_ptr<CaptureDeviceInput> CaptureDeviceInput::make(std::shared_ptr<CameraDevice> camera, std::string* error) {
  std::string why = camera ? camera->inputError() : "no camera";
  if (!why.empty()) {
    if (error) *error = std::move(why);
    return nullptr;
  }
  return std::shared_ptr<CaptureDeviceInput>(new CaptureDeviceInput(std::move(camera), nullptr));
}

std::shared_ptr<CaptureDeviceInput> CaptureDeviceInput::make(std::shared_ptr<MicrophoneDevice> microphone,
                                                             std::string* error) {
  if (!microphone) {
    if (error) *error = "no microphone";
    return nullptr;
  }
  return std::shared_ptr<CaptureDeviceInput>(new CaptureDeviceInput(nullptr, std::move(microphone)));
}

}  // namespace cw
