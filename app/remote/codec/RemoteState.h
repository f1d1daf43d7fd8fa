// RemoteState: what the phone is told about the teleprompter, sent as one compact JSON object
// with eleven members: "type" ("state"), "isPlaying", "isCountingDown", "isScrubbing",
// "direction", "speed", "fontSize", "virtualCameraEnabled", "isRecording", "slots" and
// "activeSlot", in that order. Numbers are written in their shortest exact form, whole values
// without a fraction ("40", "-1", "13.5").
//
//   RemoteState state;
//   state.slots = RemoteState::filledSlots(model.scriptSlots());
//   state.activeSlot = RemoteState::activeSlotIndex(model.scriptSlots(), model.script());
//   if (auto text = state.json()) server.broadcast(*text);
//
// Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cw {

struct RemoteState {
  bool isPlaying = false;
  bool isCountingDown = false;
  bool isScrubbing = false;
  double direction = 1;  // +1 forwards, -1 backwards
  double speed = 0;
  double fontSize = 0;
  bool virtualCameraEnabled = false;
  bool isRecording = false;
  std::vector<bool> slots;  // per script slot: holds text that is not blank
  int activeSlot = -1;      // the slot whose text is the script, or -1

  // The JSON text; none when a number is not finite (JSON has no form for it), and then
  // nothing is sent.
  [[nodiscard]] std::optional<std::string> json() const;

  // One flag per slot, true when its text is not blank.
  [[nodiscard]] static std::vector<bool> filledSlots(const std::vector<std::string>& scriptSlots);
  // The first slot that is not blank and equals `script` exactly; -1 when there is none.
  [[nodiscard]] static int activeSlotIndex(const std::vector<std::string>& scriptSlots, const std::string& script);

  friend bool operator==(const RemoteState&, const RemoteState&) = default;
};

}  // namespace cw
