// FileSystemSaveFolder: the save folder on this system. The default is "cuewright" in the
// user's videos folder; a chosen folder is stored as its absolute path (bytes of a data value)
// under "cw.rec.saveDirBookmark", absent exactly when the default is in use. The write test
// creates and removes a uniquely named ".cuewright_write_test" file, exclusively and never
// through a link. Folder choice goes through a FolderPicker, opening and revealing through a
// FileBrowser. This system has no sandbox, so there is no scoped access to start or stop.
//
//   FileSystemSaveFolder folder({prefs, picker, browser, home, videos / "cuewright"});
//   std::filesystem::path start = folder.initialSaveDirectory();
//
// Main thread only.
#pragma once

#include <filesystem>
#include <optional>

#include "app/capture/recording/FileBrowser.h"
#include "app/capture/recording/FolderPicker.h"
#include "app/capture/recording/SaveFolder.h"
#include "platform/foundation/Log.h"

namespace cw {

class Preferences;

class FileSystemSaveFolder final : public SaveFolder {
 public:
  static constexpr const char* kBookmarkKey = "cw.rec.saveDirBookmark";
  static constexpr const char* kWriteTestPrefix = ".cuewright_write_test";
  static constexpr const char* kPrompt = "Choose";
  static constexpr const char* kCreateFolderMessage =
      "Create a folder named \"cuewright\" in Videos (or choose another folder), then select it.";
  static constexpr const char* kSelectFolderMessage = "Select a folder for cuewright recordings";

  struct Services {
    Preferences& preferences;
    FolderPicker& picker;
    FileBrowser& browser;
    std::filesystem::path home;           // may be empty
    std::filesystem::path defaultFolder;  // "cuewright" in the videos folder; may be empty
  };
  explicit FileSystemSaveFolder(Services services);

  // SaveFolder.
  [[nodiscard]] std::filesystem::path initialSaveDirectory() override;
  [[nodiscard]] std::filesystem::path defaultSaveDirectory() const override { return defaultFolder_; }
  [[nodiscard]] std::filesystem::path homeFolder() const override { return home_; }
  [[nodiscard]] bool hasStoredChoice() const override;
  // A relative path cannot be stored: the previous choice stays, as when a bookmark fails.
  void storeSaveDirectory(const std::filesystem::path& folder) override;
  // Logs "Failed to create save directory: %s" or "Save directory not writable: %s" on failure.
  [[nodiscard]] bool testSaveDirectory(const std::filesystem::path& folder) override;
  // Opens at the videos folder when asked to create the folder, else at the current folder.
  [[nodiscard]] std::optional<std::filesystem::path> chooseSaveDirectory(bool needsFolderCreation) override;
  void openSaveDirectory(const std::filesystem::path& folder) override;
  void revealLastRecording(const std::optional<std::filesystem::path>& file) override;

  // The stored folder; none when nothing usable is stored (the data is left as it is).
  [[nodiscard]] std::optional<std::filesystem::path> resolveStoredSaveDirectory() const;

 private:
  Preferences& prefs_;
  FolderPicker& picker_;
  FileBrowser& browser_;
  std::filesystem::path home_;
  std::filesystem::path defaultFolder_;
  std::filesystem::path current_;  // the last folder stored or resolved
  Logger log_{kAppLogSubsystem, "Recording"};
};

}  // namespace cw
