#include "app/control/MIDIManager.h"

#include <utility>

#include "platform/media/MidiPacketList.h"

namespace cw {

std::shared_ptr<MIDIManager> MIDIManager::create(Scheduler& mainQueue, std::unique_ptr<MidiSource> source) {
  std::shared_ptr<MIDIManager> manager(new MIDIManager(mainQueue, std::move(source)));
  manager->weakSelf_ = manager;
  manager->setupMIDI();
  return manager;
}

MIDIManager::MIDIManager(Scheduler& mainQueue, std::unique_ptr<MidiSource> source)
    : main_(mainQueue), source_(std::move(source)) {}

MIDIManager::~MIDIManager() {
  // The receive handler uses `this`; dispose() returns only once that thread has ended.
  if (client && source_) source_->dispose();
}

void MIDIManager::setupMIDI() {
  if (!source_) return;
  const std::weak_ptr<MIDIManager> weak = weakSelf_;
  Scheduler* main = &main_;
  const MidiCreateResult created = source_->createClient(kClientName, [weak, main] {
    main->post([weak] {
      if (auto self = weak.lock()) self->refreshSources();
    });
  });
  if (!created.ok()) {
    log.error("MIDIClientCreate failed: " + std::to_string(created.status));
    return;
  }
  client = created.id;

  const MidiCreateResult port =
      source_->createInputPort(kInputPortName, [this](std::span<const std::uint8_t> list) { handleEventList(list); });
  if (!port.ok()) {
    log.error("MIDIInputPortCreate failed: " + std::to_string(port.status));
    return;
  }
  inPort = port.id;
  connectSources();
}

void MIDIManager::refreshSources() {
  if (inPort) connectSources();
}

void MIDIManager::connectSources() {
  const std::size_t count = source_->connectAllSources();
  log.debug("MIDI sources refreshed \u2014 " + std::to_string(count) + " source(s)");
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
  if (auto receiver = onNoteReceived) receiver(note);
}

}  // namespace cw
