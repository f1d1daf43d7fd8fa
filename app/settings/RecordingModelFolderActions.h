// RecordingModelFolderActions: the recording tab's save-folder actions carried out by the
// recording model, which keeps the folder, tests it and stores the choice.
//
//   RecordingModelFolderActions actions(recordingModel);
//   auto* tab = new RecordingTab(recordingModel, actions, mainQueue);
//
// Main thread only; the model must outlive it.
#pragma once

#include "app/capture/RecordingModel.h"
#include "app/settings/RecordingFolderActions.h"

namespace cw {

class RecordingModelFolderActions final : public RecordingFolderActions {
 public:
  explicit RecordingModelFolderActions(RecordingModel& model) : model_(model) {}

  void chooseSaveDirectory(bool needsFolderCreation) override { model_.chooseSaveDirectory(needsFolderCreation); }
  void openSaveDirectory() override { model_.openSaveDirectory(); }
  void resetSaveDirectory() override { model_.resetSaveDirectory(); }
  void revealLastRecording() override { model_.revealLastRecording(); }

 private:
  RecordingModel& model_;
};

}  // namespace cw
