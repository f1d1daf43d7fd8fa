/*
 * Starts, cancels and clears MIDI learning by setting the manager's active slot and its completion
 * callback; the callback writes the learned note straight into the model.
 */
#include "app/settings/MidiLearn.h"

#include "app/control/MIDIManager.h"
#include "app/model/TeleprompterModel.h"

namespace cw {

bool isLearning(const MIDIManager& midi, const std::string& slotID) {
  const auto& slot = midi.activeLearningSlot();
  return slot && *slot == slotID;
}

void toggleMidiLearning(MIDIManager& midi, const std::string& slotID, TeleprompterModel& model, CueAction action) {
  if (isLearning(midi, slotID)) {
    // Both the slot and the completion are cleared, so a note arriving later cannot write a
    // binding.
    midi.activeLearningSlot.assign(std::nullopt);
    midi.learningCompletion = nullptr;
    return;
  }
  // No note can come: learning would wait for ever.
  if (!midi.hasInput()) return;
  midi.activeLearningSlot.assign(slotID);
  TeleprompterModel* target = &model;
  midi.learningCompletion = [target, action](std::uint8_t note) {
    // The note is widened to a signed 64-bit value; a 0-255 note can never equal the -1 that
    // clearMidiNote stores.
    target->setMidiBinding(action, static_cast<std::int64_t>(note));
  };
}

void clearMidiNote(TeleprompterModel& model, CueAction action) { model.setMidiBinding(action, -1); }

}  // namespace cw
