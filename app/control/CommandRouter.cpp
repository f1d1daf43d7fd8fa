/*
 * Turns key presses, MIDI notes and named actions into one CueAction, then applies it to the
 * teleprompter model or the recording actions. Keys are ignored while a text field has focus or a
 * shortcut is being captured, and are matched against the model's shortcut table.
 */
#include "app/control/CommandRouter.h"

#include <utility>

#include "app/control/ShortcutCapture.h"
#include "app/model/TeleprompterModel.h"

namespace cw {

CommandRouter::CommandRouter(TeleprompterModel& model, RecordingActions& recording,
                             std::function<bool()> textInputHasFocus)
    : model_(model), recording_(recording), textInputHasFocus_(std::move(textInputHasFocus)) {}

KeyEventResult CommandRouter::handleKeyDown(KeyPress press) {
  // Typing never triggers shortcuts.
  if (textInputHasFocus_ && textInputHasFocus_()) return KeyEventResult::passed;
  // While a new shortcut is being captured, the key reaches the capture instead.
  if (isCapturingShortcut) return KeyEventResult::passed;
  auto action = matchShortcut(shortcutTable(model_), press);
  if (!action) return KeyEventResult::passed;
  performAction(*action);
  // Consumed only when a shortcut matched and its action ran.
  return KeyEventResult::consumed;
}

void CommandRouter::onMIDINote(std::uint8_t note) {
  // Notes with no assigned action are ignored.
  if (auto action = model_.midiAction(note)) performAction(*action);
}

void CommandRouter::performAction(std::string_view identifier) {
  // Unknown names are ignored.
  if (auto action = actionFromName(identifier)) performAction(*action);
}

void CommandRouter::performAction(CueAction action) {
  switch (action) {
    case CueAction::playPause:
      // In the voice-driven modes play/pause switches listening, not playback.
      if (model_.scrollMode()() == ScrollMode::manual) {
        model_.togglePlayPause();
      } else if (model_.onToggleVADListening) {
        model_.onToggleVADListening();
      }
      return;
    case CueAction::restart: model_.restart(); return;
    case CueAction::reverse: model_.scrubReverse(); return;
    case CueAction::forward: model_.scrubForward(); return;
    case CueAction::virtualCamera:
      // One assignment: its setter runs the session update.
      recording_.setVirtualCameraEnabled(!recording_.virtualCameraEnabled());
      return;
    case CueAction::record:
      // Toggles: a running recording is stopped, otherwise one is started.
      if (recording_.isRecording()) recording_.stopRecording();
      else recording_.startRecording();
      return;
    case CueAction::loadSlot1:
    case CueAction::loadSlot2:
    case CueAction::loadSlot3:
    case CueAction::loadSlot4:
    case CueAction::loadSlot5:
      // A blank slot is refused by the model; nothing to report here.
      (void)model_.loadSlot(*slotIndex(action));
      return;
  }
}

}  // namespace cw
