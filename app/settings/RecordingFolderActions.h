// RecordingFolderActions: the save-folder operations the recording tab's buttons call: the
// folder panel, the file manager on the folder, back to the default folder, and the last
// recording shown in the file manager. The recording model's save-folder layer provides them.
//
//   actions.chooseSaveDirectory(false);   // the panel opens at the current folder
//
// Main thread only.
#pragma once

namespace cw {

class RecordingFolderActions {
 public:
  virtual ~RecordingFolderActions() = default;
  // Returns when the panel closes. `needsFolderCreation`: the panel first asks to create
  // the folder (never from the tab).
  virtual void chooseSaveDirectory(bool needsFolderCreation) = 0;
  virtual void openSaveDirectory() = 0;
  virtual void resetSaveDirectory() = 0;
  virtual void revealLastRecording() = 0;
};

}  // namespace cw
