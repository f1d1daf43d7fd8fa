// RemoteRecordingActions: what the phone remote needs of the recording side: the two flags it
// shows and the actions behind "toggleRecord" and "toggleVirtualCamera". The application
// delegate adapts the recording model to it.
//
//   class RecordingModelActions final : public RemoteRecordingActions { ... };
//   RemoteControlWiring wiring(mainQueue, model, recordingActions, server);
//
// Main thread only.
#pragma once

#include "platform/foundation/Observable.h"

namespace cw {

class RemoteRecordingActions {
 public:
  virtual ~RemoteRecordingActions() = default;

  [[nodiscard]] virtual bool isRecording() const = 0;
  // Starts a movie, or reports why not on the recording side; the caller looks at no outcome.
  virtual void startRecording() = 0;
  // Does nothing while no movie is being written.
  virtual void stopRecording() = 0;

  [[nodiscard]] virtual bool virtualCameraEnabled() const = 0;
  // Assigns the flag; the assignment itself runs the session update, so a toggle is one call.
  virtual void setVirtualCameraEnabled(bool enabled) = 0;

  // Every assignment of the two flags, the current value first.
  [[nodiscard]] virtual Publisher<bool> isRecordingPublisher() const = 0;
  [[nodiscard]] virtual Publisher<bool> virtualCameraEnabledPublisher() const = 0;
};

}  // namespace cw
