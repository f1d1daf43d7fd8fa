// MidiLearn: the MIDI pill's actions on the MIDI manager's learn mode. A learned note is
// written into the teleprompter model by action, never through a view, so a learn that
// outlives the Shortcuts tab (closed window, another tab) still lands in the model.
//
//   toggleMidiLearning(midi, "Play / Pause", model, CueAction::playPause);   // learn
//   midi.handleNote(60);     // model.midiBinding(playPause) == 60, no action performed
//
// Main thread only; `model` must outlive the manager's pending completion (both live for the run).
#pragma once

#include <string>

#include "app/model/CueAction.h"

namespace cw {

class MIDIManager;
class TeleprompterModel;

[[nodiscard]] bool isLearning(const MIDIManager& midi, const std::string& slotID);
// Learning on this slot: cancel (the binding stays). Otherwise learn here, dropping any other
// slot's pending learn without changing its binding; without MIDI input, nothing.
void toggleMidiLearning(MIDIManager& midi, const std::string& slotID, TeleprompterModel& model, CueAction action);
// "Clear MIDI": the action has no note.
void clearMidiNote(TeleprompterModel& model, CueAction action);

}  // namespace cw
