/*
 * Lists the PulseAudio sources through a short-lived PulseAudioInput and keeps one
 * MicrophoneDevice per source name, each opening a fresh PulseAudioInput.
 */
#include "platform/media/PulseAudioMicrophones.h"

namespace cw {

std::vector<std::shared_ptr<MicrophoneDevice>> PulseAudioMicrophones::discoverMicrophones() {
  const std::vector<AudioDevice> sources = PulseAudioInput(options_).devices();
  // Copied into the closures so every opener holds its own options, stream name included.
  PulseAudioInput::Options options = options_;
  return registry_.update(
      sources, [](const AudioDevice& d) { return d.id; },
      [options](const AudioDevice& d) {
        return std::make_shared<MicrophoneDevice>(d.id, d.name,
                                                  [options] { return std::make_unique<PulseAudioInput>(options); });
      });
}

bool PulseAudioMicrophones::probeAccess() { return !PulseAudioInput(options_).refusesAccess(); }

}  // namespace cw
