// CommandRouter: turns key presses and MIDI notes into actions on the teleprompter model and
// the recording model. One dispatcher, performAction, serves both inputs; the phone remote
// has its own handler.
//
//   CommandRouter router(model, recordingActions, [] { return KeyPressFilter::textInputHasFocus(); });
//   midi->onNoteReceived = [weak](std::uint8_t note) { if (auto r = weak.lock()) r->onMIDINote(note); };
//   if (router.handleKeyDown({49, 0}) == KeyEventResult::consumed) ...   // Space: play/pause
//
// Main thread only. The model and the recording actions must outlive the router.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "app/control/RecordingActions.h"
#include "app/control/ShortcutMatcher.h"
#include "app/model/CueAction.h"

namespace cw {

class TeleprompterModel;

enum class KeyEventResult {
  passed,    // deliver the event as usual
  consumed,  // a shortcut took it
};

class CommandRouter {
 public:
  // `textInputHasFocus`: true while typing goes to a text field; empty means never.
  CommandRouter(TeleprompterModel& model, RecordingActions& recording, std::function<bool()> textInputHasFocus = {});

  // Passes the press on while a text field has the focus or a shortcut is being captured;
  // otherwise the first matching shortcut's action runs and the press is consumed, also when
  // the action changes nothing.
  [[nodiscard]] KeyEventResult handleKeyDown(KeyPress press);

  // The action bound to the note, if any. Called on the main queue.
  void onMIDINote(std::uint8_t note);

  // An action identifier ("playPause", "loadSlot3", ...); an unknown one does nothing.
  void performAction(std::string_view identifier);
  void performAction(CueAction action);

 private:
  TeleprompterModel& model_;
  RecordingActions& recording_;
  std::function<bool()> textInputHasFocus_;
};

}  // namespace cw
