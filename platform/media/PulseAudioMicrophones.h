// PulseAudioMicrophones: the microphones for recording are the PulseAudio sources (monitors of
// outputs left out), with the source names as ids, the same strings the voice detector uses.
// Each opened input is a PulseAudioInput of its own, delivering float buffers on PulseAudio's
// thread; its stream is "Recording" in the mixer. Without a server the list is empty and
// access is not refused.
//
//   PulseAudioMicrophones mics;
//   for (const auto& m : mics.discoverMicrophones()) std::cout << m->uniqueID();
#pragma once

#include "platform/media/MicrophoneBackend.h"
#include "platform/media/PulseAudioInput.h"
#include "platform/media/detail/DeviceRegistry.h"

namespace cw {

class PulseAudioMicrophones final : public MicrophoneBackend {
 public:
  static constexpr const char* kStreamName = "Recording";  // the inputs' stream in the mixer

  explicit PulseAudioMicrophones(PulseAudioInput::Options options = {}) : options_(std::move(options)) {
    options_.streamName = kStreamName;
  }

  // Blocks while the server is asked.
  [[nodiscard]] std::vector<std::shared_ptr<MicrophoneDevice>> discoverMicrophones() override;
  [[nodiscard]] std::shared_ptr<MicrophoneDevice> microphone(const std::string& uniqueID) const override {
    return registry_.find(uniqueID);
  }
  // Blocks while the server is asked.
  [[nodiscard]] bool probeAccess() override;

 private:
  PulseAudioInput::Options options_;
  detail::DeviceRegistry<MicrophoneDevice> registry_;
};

}  // namespace cw
