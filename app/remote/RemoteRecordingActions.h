// RemoteRecordingActions: what the phone remote needs of the recording side: the recording
// actions the keyboard uses too (the flags it shows and the actions behind "toggleRecord" and
// "toggleVirtualCamera"), plus a publisher of each flag for the state push. The application
// adapts the recording model to it once (RecordingModelActions) for both inputs.
//
//   class RecordingModelActions final : public RemoteRecordingActions { ... };
//   RemoteControlWiring wiring(mainQueue, model, recordingActions, server);
//
// Main thread only.
#pragma once

#include "app/control/RecordingActions.h"
#include "platform/foundation/Observable.h"

namespace cw {

class RemoteRecordingActions : public RecordingActions {
 public:
  // Every assignment of the two flags, the current value first.
  [[nodiscard]] virtual Publisher<bool> isRecordingPublisher() const = 0;
  [[nodiscard]] virtual Publisher<bool> virtualCameraEnabledPublisher() const = 0;
};

}  // namespace cw
