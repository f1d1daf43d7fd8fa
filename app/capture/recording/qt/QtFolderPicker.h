// QtFolderPicker: the save folder's chooser as a Qt directory dialog: folders only, one
// selection, the request's prompt on the confirming button and its message as the title.
//
//   QtFolderPicker picker;
//   FileSystemSaveFolder folder({prefs, picker, browser, mainQueue, home, defaultFolder});
#pragma once

#include "app/capture/recording/FolderPicker.h"

namespace cw {

class QtFolderPicker final : public FolderPicker {
 public:
  // Main thread; blocks in the dialog's modal loop.
  [[nodiscard]] std::optional<std::filesystem::path> chooseFolder(const FolderPickerRequest& request) override;
};

}  // namespace cw
