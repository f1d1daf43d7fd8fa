// MIDIManager: listens to every MIDI source and turns each note-on into a note number on the
// main queue. The note completes a pending learn request of the settings window, or else goes
// to onNoteReceived. A failed set-up is logged and leaves the manager inert for the run.
//
//   auto midi = MIDIManager::create(mainQueue, std::make_unique<AlsaMidiSource>());
//   midi->onNoteReceived = [weak](std::uint8_t note) { ... };
//   midi->activeLearningSlot.assign("playPause");          // settings window: learn a note
//   midi->learningCompletion = [](std::uint8_t note) { ... };
//
// Every field is read and written on the main queue only. `mainQueue` must outlive the
// manager.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/foundation/Log.h"
#include "platform/foundation/Observable.h"
#include "platform/foundation/Scheduler.h"
#include "platform/media/MidiSource.h"

namespace cw {

class MIDIManager final : public ObservableObject, public std::enable_shared_from_this<MIDIManager> {
 public:
  static constexpr const char* kClientName = "com.orbelfin.cuewright.midi";
  static constexpr const char* kInputPortName = "Input";

  // Main thread. Builds the manager, then runs setupMIDI.
  [[nodiscard]] static std::shared_ptr<MIDIManager> create(Scheduler& mainQueue, std::unique_ptr<MidiSource> source);
  // Main thread; disposes the client when there is one (blocks until its receive thread ends).
  ~MIDIManager() override;

  const Logger log{kAppLogSubsystem, "MIDI"};
  std::function<void(std::uint8_t note)> onNoteReceived;
  Published<std::optional<std::string>> activeLearningSlot{*this, std::nullopt};
  // Learn mode is on exactly while this is set; it takes the next note once.
  std::function<void(std::uint8_t note)> learningCompletion;
  // Sequencer ids; none until created.
  std::optional<int> client;
  std::optional<int> inPort;

  // Main thread. Connects every current source again.
  void refreshSources();
  // Receive thread (or any thread): hands each note-on of the list to the main queue.
  void handleEventList(std::span<const std::uint8_t> list);
  // Main thread: the learn completion, else onNoteReceived.
  void handleNote(std::uint8_t note);

 private:
  MIDIManager(Scheduler& mainQueue, std::unique_ptr<MidiSource> source);
  void setupMIDI();
  void connectSources();

  Scheduler& main_;
  std::unique_ptr<MidiSource> source_;
  // Set once in create(), read from the receive thread afterwards.
  std::weak_ptr<MIDIManager> weakSelf_;
};

}  // namespace cw
