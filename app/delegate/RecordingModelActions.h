// RecordingModelActions: the recording model as the command routing's RecordingActions.
//
//   RecordingModelActions actions(recordingModel);   // the model outlives the adapter
//   CommandRouter router(model, actions, focusQuery);
//
// Main thread only.
#pragma once

#include "app/capture/RecordingModel.h"
#include "app/control/RecordingActions.h"

namespace cw {

class RecordingModelActions final : public RecordingActions {
 public:
  explicit RecordingModelActions(RecordingModel& model) : model_(model) {}

  [[nodiscard]] bool isRecording() const override { return model_.isRecording()(); }
  void startRecording() override { model_.startRecording(); }
  void stopRecording() override { model_.stopRecording(); }
  [[nodiscard]] bool virtualCameraEnabled() const override { return model_.virtualCameraEnabled()(); }
  // The model's setter runs the session update; calling it again here would run it twice.
  void setVirtualCameraEnabled(bool enabled) override { model_.setVirtualCameraEnabled(enabled); }

 private:
  RecordingModel& model_;
};

}  // namespace cw
