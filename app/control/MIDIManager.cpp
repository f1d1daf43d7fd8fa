/*
 * Receives MIDI through a MidiSource and hands note numbers to the main queue. create() builds the
 * manager, records its own weak pointer and opens the client. Each callback the source is given,
 * except the event-list handler, posts to the main queue through that weak pointer, so work queued
 * after the manager is gone does nothing. A receive failure disposes the client and schedules
 * reopen() with growing waits. Each note-on ends in handleNote.
 */
#include "app/control/MIDIManager.h"

#include <cmath>
#include <utility>

#include "platform/media/MidiPacketList.h"

namespace cw {

std::shared_ptr<MIDIManager> MIDIManager::create(Scheduler& mainQueue, std::unique_ptr<MidiSource> source) {
  std::shared_ptr<MIDIManager> manager(new MIDIManager(mainQueue, std::move(source)));
  // Must come before setupMIDI: the callbacks openClient hands the source copy weakSelf_, and an
  // empty one would make every posted block do nothing.
  manager->weakSelf_ = manager;
  manager->setupMIDI();
  return manager;
}

MIDIManager::MIDIManager(Scheduler& mainQueue, std::unique_ptr<MidiSource> source)
    : main_(mainQueue), source_(std::move(source)) {}

MIDIManager::~MIDIManager() {
  if (pendingReopen_) pendingReopen_->cancel();
  // The receive handler uses `this`; dispose() returns only once that thread has ended.
  if (client && source_) source_->dispose();
}

void MIDIManager::setupMIDI() {
  if (!source_) return;
  openClient();
}

bool MIDIManager::openClient() {
  const std::weak_ptr<MIDIManager> weak = weakSelf_;
  Scheduler* main = &main_;
  const MidiCreateResult created = source_->createClient(kClientName, [weak, main] {
    main->post([weak] {
      if (auto self = weak.lock()) self->refreshSources();
    });
  });
  if (!created.ok()) {
    log.error("MIDIClientCreate failed: " + std::to_string(created.status));
    return false;
  }
  client = created.id;

  const MidiCreateResult port = source_->createInputPort(
      kInputPortName, [this](std::span<const std::uint8_t> list) { handleEventList(list); },
      [weak, main](int status) {
        main->post([weak, status] {
          if (auto self = weak.lock()) self->handleReceiveFailure(status);
        });
      });
  if (!port.ok()) {
    log.error("MIDIInputPortCreate failed: " + std::to_string(port.status));
    return false;
  }
  inPort = port.id;
  // Sources are connected only once the port exists, and hasInput turns true only after both
  // client and port were created.
  connectSources();
  hasInput.assign(true);
  return true;
}

void MIDIManager::refreshSources() {
  if (inPort) connectSources();
}

void MIDIManager::connectSources() {
  const std::size_t count = source_->connectAllSources();
  log.debug("MIDI sources refreshed \u2014 " + std::to_string(count) + " source(s)");
}

void MIDIManager::disposeClient() {
  source_->dispose();
  client.reset();
  inPort.reset();
  if (hasInput()) hasInput.assign(false);
}

void MIDIManager::handleReceiveFailure(int status) {
  if (!inPort) return;  // not the running client's: it has been disposed since
  log.error("MIDI receive failed: " + std::to_string(status));
  disposeClient();
  // A client that stayed up at least kReopenStableSeconds earns a fresh count. For example,
  // reopened at 10 s and failing again at 45 s resets reopenAttempts_ to 0, so the next wait is
  // 0.5 s again.
  if (reopenedAt_ && toSeconds(main_.now() - *reopenedAt_) >= kReopenStableSeconds) reopenAttempts_ = 0;
  scheduleReopen();
}

void MIDIManager::scheduleReopen() {
  if (reopenAttempts_ >= kReopenAttempts) {
    log.error("MIDI input off: the sequencer failed and could not be reopened");
    return;
  }
  // The wait doubles per attempt: attempts 0 to 4 wait 0.5, 1, 2, 4 and 8 s. A sixth failure in a
  // row stops at the check above.
  const double delay = std::ldexp(kReopenFirstDelaySeconds, reopenAttempts_);
  ++reopenAttempts_;
  const std::weak_ptr<MIDIManager> weak = weakSelf_;
  // Kept so that the destructor can cancel a reopen that is still waiting.
  pendingReopen_ = main_.postAfter(durationFromSeconds(delay), [weak] {
    if (auto self = weak.lock()) self->reopen();
  });
}

void MIDIManager::reopen() {
  // The item is running now; dropping it leaves nothing for the destructor to cancel.
  pendingReopen_.reset();
  if (openClient()) {
    reopenedAt_ = main_.now();
    log.info("MIDI input reopened");
    return;
  }
  if (client) disposeClient();  // the port failed: the next attempt starts from nothing
  scheduleReopen();
}

void MIDIManager::handleEventList(std::span<const std::uint8_t> list) {
  const std::weak_ptr<MIDIManager> weak = weakSelf_;
  const MidiPacketListScan scan = forEachMidiNoteOn(list, [this, &weak](std::uint8_t note) {
    main_.post([weak, note] {
      if (auto self = weak.lock()) self->handleNote(note);
    });
  });
  if (scan.error) log.error("MIDI packet list truncated at byte " + std::to_string(scan.error->offset));
}

void MIDIManager::handleNote(std::uint8_t note) {
  if (learningCompletion) {
    auto completion = learningCompletion;  // taken aside: the slot's observers run first
    activeLearningSlot.assign(std::nullopt);
    learningCompletion = nullptr;
    completion(note);
    return;
  }
  // Called through a copy, so a receiver that reassigns onNoteReceived does not destroy the
  // function it is running in.
  if (auto receiver = onNoteReceived) receiver(note);
}

}  // namespace cw
