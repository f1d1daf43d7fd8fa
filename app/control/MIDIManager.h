// MIDIManager: listens to every MIDI source and turns each note-on into a note number on the
// main queue. The note completes a pending learn request of the settings window, or else goes
// to onNoteReceived. A failed set-up is logged and leaves the manager inert for the run.
//
// When the receive thread of a working client fails, the client is disposed and opened again
// with its port and its source connections, after 0.5 s and then after waits that double, at
// most kReopenAttempts times in a row; a client that then ran for kReopenStableSeconds starts
// a fresh count. When every attempt fails the manager is inert, and says so once.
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

#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Observable.h"
#include "platform/foundation/Scheduler.h"
#include "platform/media/MidiSource.h"

namespace cw {

class MIDIManager final : public ObservableObject, public std::enable_shared_from_this<MIDIManager> {
 public:
  static constexpr const char* kClientName = "com.orbelfin.cuewright.midi";
  static constexpr const char* kInputPortName = "Input";
  static constexpr int kReopenAttempts = 5;
  static constexpr double kReopenFirstDelaySeconds = 0.5;  // doubles with each attempt in a row
  static constexpr double kReopenStableSeconds = 30.0;

  // Main thread. Builds the manager, then runs setupMIDI.
  [[nodiscard]] static std::shared_ptr<MIDIManager> create(Scheduler& mainQueue, std::unique_ptr<MidiSource> source);
  // Main thread; disposes the client when there is one (blocks until its receive thread ends).
  ~MIDIManager() override;

  const Logger log{kAppLogSubsystem, "MIDI"};
  std::function<void(std::uint8_t note)> onNoteReceived;
  Published<std::optional<std::string>> activeLearningSlot{*this, std::nullopt};
  // Learn mode is on exactly while this is set; it takes the next note once.
  std::function<void(std::uint8_t note)> learningCompletion;
  // True while a client and its input port are open, so notes can arrive; false without a
  // MIDI system (no sequencer), after a failed set-up and while a failed client waits to be
  // reopened.
  Published<bool> hasInput{*this, false};
  // Sequencer ids; none until created, and none while a failed client waits to be reopened.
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
  // Creates the client and its port and connects the sources; false when either failed.
  bool openClient();
  void connectSources();
  void handleReceiveFailure(int status);
  void disposeClient();
  void scheduleReopen();
  void reopen();

  Scheduler& main_;
  std::unique_ptr<MidiSource> source_;
  // Set once in create(), read from the receive thread afterwards.
  std::weak_ptr<MIDIManager> weakSelf_;
  int reopenAttempts_ = 0;  // in a row, since the last client that ran a while
  std::optional<MonoTime> reopenedAt_;
  std::shared_ptr<WorkItem> pendingReopen_;
};

}  // namespace cw
