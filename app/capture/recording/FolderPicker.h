// FolderPicker: the modal folder chooser of the save folder. A Qt directory dialog in the
// app, a fake in tests.
//
//   auto chosen = picker.chooseFolder({"Choose", "Select a folder for cuewright recordings", current});
//   if (chosen) use(*chosen);
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace cw {

struct FolderPickerRequest {
  std::string prompt;   // the confirming button
  std::string message;  // shown above the folders
  std::optional<std::filesystem::path> startFolder;  // none: wherever the dialog likes
  bool canCreateFolders = true;
};

class FolderPicker {
 public:
  virtual ~FolderPicker() = default;
  // The folder the user confirmed, absolute; none when cancelled. Main thread; blocks in the
  // dialog's modal loop.
  [[nodiscard]] virtual std::optional<std::filesystem::path> chooseFolder(const FolderPickerRequest& request) = 0;
};

}  // namespace cw
