// RemoteControlWiring: the application's side of the phone remote. It carries out each phone
// command on the teleprompter model and the recording actions, and sends the phones the state:
// when a phone connects, after each of its commands, and 50 ms after the last of a burst of
// changes to the ten properties the state shows (only while the server is ready).
//
//   RemoteControlWiring wiring(mainQueue, model, recordingActions, server);
//   wiring.setupRemoteServer();     // once, at start-up
//
// Main thread only. The callbacks it installs hold it weakly and do nothing once it is gone.
#pragma once

#include <memory>

#include "app/remote/RemoteRecordingActions.h"
#include "app/remote/RemoteServerLink.h"
#include "app/remote/codec/RemoteCommand.h"
#include "app/remote/codec/RemoteState.h"
#include "platform/foundation/Observable.h"
#include "platform/foundation/Scheduler.h"

namespace cw {

class TeleprompterModel;

class RemoteControlWiring {
 public:
  static constexpr Duration kStatePushDebounce = std::chrono::milliseconds(50);
  static constexpr double kMinSpeed = 1;
  static constexpr double kMaxSpeed = 200;     // points per second
  static constexpr double kMinFontSize = 8;
  static constexpr double kMaxFontSize = 70;   // points

  RemoteControlWiring(Scheduler& mainQueue, TeleprompterModel& model, RemoteRecordingActions& recording,
                      RemoteServerLink& server);
  RemoteControlWiring(const RemoteControlWiring&) = delete;
  RemoteControlWiring& operator=(const RemoteControlWiring&) = delete;

  // Installs the server's two callbacks and subscribes the debounced state push.
  void setupRemoteServer();

  // Carries out one command, then pushes the state once, whatever the outcome.
  void handleRemoteCommand(const RemoteCommand& command);
  void onRemoteClientConnected() { pushRemoteState(); }
  // Sends the current state to the phones if the server is ready.
  void pushRemoteState();

  // The state as the models hold it now.
  [[nodiscard]] RemoteState currentState() const;

 private:
  Scheduler& main_;
  TeleprompterModel& model_;
  RemoteRecordingActions& recording_;
  RemoteServerLink& server_;
  Cancellable remoteStateCancellable_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // weak handle for installed callbacks
};

}  // namespace cw
