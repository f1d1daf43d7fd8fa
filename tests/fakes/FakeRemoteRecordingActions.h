// Recording actions for the phone remote's tests and harness: two published flags and counts
// of the calls. A start succeeds unless `startSucceeds` is false.
#pragma once

#include "app/remote/RemoteRecordingActions.h"

namespace cw::test {

class FakeRemoteRecordingActions final : public RemoteRecordingActions, public ObservableObject {
 public:
  bool startSucceeds = true;
  int startCalls = 0;
  int stopCalls = 0;
  int virtualCameraAssignments = 0;  // each one is where the real setter runs the session update

  [[nodiscard]] bool isRecording() const override { return recording_(); }
  void startRecording() override {
    ++startCalls;
    if (startSucceeds) recording_.assign(true);
  }
  void stopRecording() override {
    ++stopCalls;
    if (recording_()) recording_.assign(false);
  }
  [[nodiscard]] bool virtualCameraEnabled() const override { return virtualCamera_(); }
  void setVirtualCameraEnabled(bool enabled) override {
    ++virtualCameraAssignments;
    virtualCamera_.assign(enabled);
  }
  [[nodiscard]] Publisher<bool> isRecordingPublisher() const override { return recording_.publisher(); }
  [[nodiscard]] Publisher<bool> virtualCameraEnabledPublisher() const override { return virtualCamera_.publisher(); }

 private:
  Published<bool> recording_{*this, false};
  Published<bool> virtualCamera_{*this, false};
};

}  // namespace cw::test
