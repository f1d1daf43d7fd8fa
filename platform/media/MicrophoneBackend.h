// MicrophoneBackend: discovery of the microphones for recording, and whether they may be used.
// Implementations: PulseAudioMicrophones for the application, WavFileMicrophones for tests.
//
//   auto mics = backend.discoverMicrophones();
//   std::shared_ptr<MicrophoneDevice> mic = backend.microphone(id);   // on the session queue
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/media/MicrophoneDevice.h"

namespace cw {

class MicrophoneBackend {
 public:
  virtual ~MicrophoneBackend() = default;
  // Asks the system again; microphones seen before keep their objects. Blocks briefly.
  [[nodiscard]] virtual std::vector<std::shared_ptr<MicrophoneDevice>> discoverMicrophones() = 0;
  // The microphone with that id among the last discovered, else null. Any thread; never blocks.
  [[nodiscard]] virtual std::shared_ptr<MicrophoneDevice> microphone(const std::string& uniqueID) const = 0;
  // False only when the system refuses this program the microphones. Blocks briefly.
  [[nodiscard]] virtual bool probeAccess() = 0;
};

}  // namespace cw
