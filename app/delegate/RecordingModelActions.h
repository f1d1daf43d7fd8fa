// RecordingModelActions: the recording model as the recording actions of the command routing
// and of the phone remote (one adapter for both).
//
//   RecordingModelActions actions(recordingModel);   // the model outlives the adapter
//   CommandRouter router(model, actions, focusQuery);
//   RemoteControlWiring remote(mainQueue, model, actions, server);
//
// Main thread only.
#pragma once

#include "app/capture/RecordingModel.h"
#include "app/remote/RemoteRecordingActions.h"

namespace cw {

class RecordingModelActions final : public RemoteRecordingActions {
 public:
  explicit RecordingModelActions(RecordingModel& model) : model_(model) {}

  [[nodiscard]] bool isRecording() const override { return model_.isRecording()(); }
  void startRecording() override { model_.startRecording(); }
  void stopRecording() override { model_.stopRecording(); }
  [[nodiscard]] bool virtualCameraEnabled() const override { return model_.virtualCameraEnabled()(); }
  // The model's setter runs the session update; calling it again here would run it twice.
  void setVirtualCameraEnabled(bool enabled) override { model_.setVirtualCameraEnabled(enabled); }

  [[nodiscard]] Publisher<bool> isRecordingPublisher() const override { return model_.isRecording().publisher(); }
  [[nodiscard]] Publisher<bool> virtualCameraEnabledPublisher() const override {
    return model_.virtualCameraEnabled().publisher();
  }

 private:
  RecordingModel& model_;
};

}  // namespace cw
