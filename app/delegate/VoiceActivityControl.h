// VoiceActivityControl: stopping the voice-activity detector at quit.
//
//   voice.stopListening();
//
// Main thread; never blocks.
#pragma once

namespace cw {

class VoiceActivityControl {
 public:
  virtual ~VoiceActivityControl() = default;
  virtual void stopListening() = 0;
};

}  // namespace cw
