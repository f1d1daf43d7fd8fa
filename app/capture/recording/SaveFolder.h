// SaveFolder: the folder recordings go to, as far as the recording model needs it: where it
// starts, the stored choice, the write test, the chooser and the file manager.
// FileSystemSaveFolder is the implementation; tests use a fake.
//
//   bool ok = folder.testSaveDirectory(model.saveDirectoryURL()());
//   if (auto chosen = folder.chooseSaveDirectory(false)) model.setSaveDirectoryURL(*chosen);
#pragma once

#include <filesystem>
#include <optional>

namespace cw {

class SaveFolder {
 public:
  virtual ~SaveFolder() = default;
  // The chosen folder when one is stored and still resolves, else the default folder.
  // Main thread; blocks briefly.
  [[nodiscard]] virtual std::filesystem::path initialSaveDirectory() = 0;
  // "cuewright" in the user's videos folder. Main thread; never blocks.
  [[nodiscard]] virtual std::filesystem::path defaultSaveDirectory() const = 0;
  // The user's home folder, shortened to "~" in the folder's display.
  // Main thread; never blocks.
  [[nodiscard]] virtual std::filesystem::path homeFolder() const = 0;
  // A chosen folder is stored (the default is not). Main thread; never blocks.
  [[nodiscard]] virtual bool hasStoredChoice() const = 0;
  // Every assignment of the folder: the default removes the stored choice, another folder is
  // stored. Main thread; never blocks.
  virtual void storeSaveDirectory(const std::filesystem::path& folder) = 0;
  // Creates the folder if needed and proves that a file can be written and removed there.
  // Main thread; blocks on one small file.
  [[nodiscard]] virtual bool testSaveDirectory(const std::filesystem::path& folder) = 0;
  // The modal chooser; the confirmed folder (stored), none when cancelled (nothing changes).
  // Main thread; blocks in the dialog.
  [[nodiscard]] virtual std::optional<std::filesystem::path> chooseSaveDirectory(bool needsFolderCreation) = 0;
  // Shows the folder in the file manager; a missing folder is not created and does not open.
  // Main thread; never blocks.
  virtual void openSaveDirectory(const std::filesystem::path& folder) = 0;
  // Selects the recording in the file manager; nothing when there is none or it is gone.
  // Main thread; never blocks.
  virtual void revealLastRecording(const std::optional<std::filesystem::path>& file) = 0;
};

}  // namespace cw
