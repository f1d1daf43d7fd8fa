/*
 * Connects the remote server to the teleprompter model and the recording actions: server callbacks
 * arrive here, commands are applied to the model, and every route ends in pushRemoteState, which
 * snapshots both sides into a RemoteState and broadcasts it only while the server reports ready.
 */
#include "app/remote/RemoteControlWiring.h"

#include <algorithm>

#include "app/model/TeleprompterModel.h"

namespace cw {

RemoteControlWiring::RemoteControlWiring(Scheduler& mainQueue, TeleprompterModel& model,
                                         RemoteRecordingActions& recording, RemoteServerLink& server)
    : main_(mainQueue), model_(model), recording_(recording), server_(server) {}

void RemoteControlWiring::setupRemoteServer() {
  // The callbacks capture only a weak handle to alive_, which dies with this object, so a callback
  // arriving after destruction does nothing instead of touching freed members.
  std::weak_ptr<int> alive = alive_;
  server_.setOnClientConnected([this, alive] {
    if (alive.lock()) onRemoteClientConnected();
  });
  server_.setOnCommand([this, alive](const RemoteCommand& command) {
    if (alive.lock()) handleRemoteCommand(command);
  });
  // The ten publishers are reduced to Unit and merged, so a change to any of them fires;
  // debouncing on the main queue collapses a burst into one push 50 ms after its last change, and
  // the subscription lasts as long as this cancellable.
  remoteStateCancellable_ =
      merge<Unit>({model_.isPlaying().publisher().asUnit(), model_.isCountingDown().publisher().asUnit(),
                   model_.isScrubbing().publisher().asUnit(), model_.direction().publisher().asUnit(),
                   model_.speed().publisher().asUnit(), model_.fontSize().publisher().asUnit(),
                   model_.script().publisher().asUnit(), model_.scriptSlots().publisher().asUnit(),
                   recording_.virtualCameraEnabledPublisher().asUnit(), recording_.isRecordingPublisher().asUnit()})
          .debounce(main_, kStatePushDebounce)
          .sink([this](Unit) { pushRemoteState(); });
}

void RemoteControlWiring::handleRemoteCommand(const RemoteCommand& command) {
  using Kind = RemoteCommand::Kind;
  switch (command.kind) {
    // Phone values are clamped into range: a speed of 250 becomes 200 and 0.5 becomes 1; font
    // sizes likewise into 8 to 70.
    case Kind::setSpeed: model_.setSpeed(std::max(std::min(command.value, kMaxSpeed), kMinSpeed)); break;
    case Kind::setFontSize: model_.setFontSize(std::max(std::min(command.value, kMaxFontSize), kMinFontSize)); break;
    // Its result is discarded; the push below reports whichever slot is then active.
    case Kind::loadSlot: (void)model_.loadSlot(command.slotIndex); break;
    // The phone always toggles playback, in the hands-free modes too.
    case Kind::togglePlay: model_.togglePlayPause(); break;
    case Kind::scrubReverse: model_.scrubReverse(); break;
    case Kind::scrubForward: model_.scrubForward(); break;
    case Kind::reset: model_.restart(); break;
    case Kind::toggleVirtualCamera: recording_.setVirtualCameraEnabled(!recording_.virtualCameraEnabled()); break;
    case Kind::toggleRecord:
      if (recording_.isRecording()) recording_.stopRecording();
      else recording_.startRecording();
      break;
  }
  pushRemoteState();
}

RemoteState RemoteControlWiring::currentState() const {
  RemoteState state;
  state.isPlaying = model_.isPlaying()();
  state.isCountingDown = model_.isCountingDown()();
  state.isScrubbing = model_.isScrubbing()();
  state.direction = model_.direction()();
  state.speed = model_.speed()();
  state.fontSize = model_.fontSize()();
  state.virtualCameraEnabled = recording_.virtualCameraEnabled();
  state.isRecording = recording_.isRecording();
  state.slots = RemoteState::filledSlots(model_.scriptSlots()());
  state.activeSlot = RemoteState::activeSlotIndex(model_.scriptSlots()(), model_.script()());
  return state;
}

void RemoteControlWiring::pushRemoteState() {
  if (!server_.isReady()) return;
  server_.broadcast(currentState());
}

}  // namespace cw
