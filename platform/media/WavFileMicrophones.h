// WavFileMicrophones: one microphone that plays a WAV file in real time (a WavFileAudioInput),
// for tests and harnesses that need recorded sound through the capture session.
//
//   WavFileMicrophones mics("speech.wav", {"wav-mic", "Test Microphone"});
#pragma once

#include <string>

#include "platform/media/MicrophoneBackend.h"
#include "platform/media/WavFileAudioInput.h"

namespace cw {

class WavFileMicrophones final : public MicrophoneBackend {
 public:
  struct Identity {
    std::string uniqueID = "wav";
    std::string localizedName = "WAV File Microphone";
  };

  WavFileMicrophones(std::string path, Identity identity)
      : device_(std::make_shared<MicrophoneDevice>(identity.uniqueID, identity.localizedName,
                                                   [path = std::move(path), id = identity.uniqueID] {
                                                     return std::make_unique<WavFileAudioInput>(
                                                         path, WavFileAudioInput::Options{
                                                                   WavFileAudioInput::Pacing::realTime, id, 0, true});
                                                   })) {}
  explicit WavFileMicrophones(std::string path) : WavFileMicrophones(std::move(path), Identity{}) {}

  [[nodiscard]] std::vector<std::shared_ptr<MicrophoneDevice>> discoverMicrophones() override { return {device_}; }
  [[nodiscard]] std::shared_ptr<MicrophoneDevice> microphone(const std::string& uniqueID) const override {
    return uniqueID == device_->uniqueID() ? device_ : nullptr;
  }
  [[nodiscard]] bool probeAccess() override { return true; }

 private:
  std::shared_ptr<MicrophoneDevice> device_;
};

}  // namespace cw
