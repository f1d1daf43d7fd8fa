// SaveFolder: the folder recordings go to, as far as the recording model needs it: where it
// starts, the write test and the chooser. The file-system implementation, with the stored
// choice of folder, comes with the save folder; tests use a fake.
//
//   bool ok = folder.testSaveDirectory(model.saveDirectoryURL()());
//   if (!ok) folder.promptForSaveDirectory();
#pragma once

#include <filesystem>

namespace cw {

class SaveFolder {
 public:
  virtual ~SaveFolder() = default;
  // The chosen folder when one is stored and still resolves, else the default folder.
  // Main thread; blocks briefly.
  [[nodiscard]] virtual std::filesystem::path initialSaveDirectory() = 0;
  // The user's home folder, shortened to "~" in the folder's display.
  // Main thread; never blocks.
  [[nodiscard]] virtual std::filesystem::path homeFolder() const = 0;
  // Creates the folder if needed and proves that a file can be written and removed there.
  // Main thread; blocks on one small file.
  [[nodiscard]] virtual bool testSaveDirectory(const std::filesystem::path& folder) = 0;
  // Opens the folder chooser later, on the main queue. Main thread; never blocks.
  virtual void promptForSaveDirectory() = 0;
};

}  // namespace cw
