// MicrophoneDevice: one microphone as discovery reports it (its id is the backend's stable name,
// for PulseAudio the source name the voice detector uses too) and a way to open an audio input
// on it. The capture session opens a new input at each start.
//
//   MicrophoneDevice mic("alsa_input.usb-mic", "USB Microphone", [] { return std::make_unique<PulseAudioInput>(); });
//   std::unique_ptr<AudioInput> input = mic.openInput();
//   input->start(mic.uniqueID(), handler);
//
// Any thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/media/AudioInput.h"
#include "platform/media/CaptureDeviceKind.h"

namespace cw {

class MicrophoneDevice {
 public:
  using InputFactory = std::function<std::unique_ptr<AudioInput>()>;

  MicrophoneDevice(std::string uniqueID, std::string localizedName, InputFactory factory)
      : uniqueID_(std::move(uniqueID)), localizedName_(std::move(localizedName)), factory_(std::move(factory)) {}

  [[nodiscard]] const std::string& uniqueID() const { return uniqueID_; }
  [[nodiscard]] const std::string& localizedName() const { return localizedName_; }
  [[nodiscard]] static constexpr CaptureDeviceKind kind() { return CaptureDeviceKind::microphone; }
  // A new, stopped input; null when the backend cannot make one.
  [[nodiscard]] std::unique_ptr<AudioInput> openInput() const { return factory_ ? factory_() : nullptr; }

 private:
  std::string uniqueID_;
  std::string localizedName_;
  InputFactory factory_;
};

}  // namespace cw
