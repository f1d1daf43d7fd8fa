// FakeRecordingActions: RecordingActions that keep the two flags and record every call in
// order ("startRecording", "stopRecording", "setVirtualCameraEnabled(true)"). Starting and
// stopping flip isRecording unless the test says the start is refused.
#pragma once

#include <string>
#include <vector>

#include "app/control/RecordingActions.h"

namespace cw::test {

class FakeRecordingActions final : public RecordingActions {
 public:
  bool recording = false;
  bool virtualCamera = false;
  bool startSucceeds = true;  // false: like a recording that cannot start (no folder, no access)
  std::vector<std::string> calls;

  bool isRecording() const override { return recording; }
  void startRecording() override {
    calls.emplace_back("startRecording");
    if (startSucceeds) recording = true;
  }
  void stopRecording() override {
    calls.emplace_back("stopRecording");
    recording = false;
  }
  bool virtualCameraEnabled() const override { return virtualCamera; }
  void setVirtualCameraEnabled(bool enabled) override {
    calls.emplace_back(enabled ? "setVirtualCameraEnabled(true)" : "setVirtualCameraEnabled(false)");
    virtualCamera = enabled;
  }
};

}  // namespace cw::test
