// FileSystemSaveFolder: the save folder on this system. The default is "cuewright" in the
// user's videos folder; a chosen folder is stored as its absolute path (bytes of a data value)
// under "cw.rec.saveDirBookmark", absent exactly when the default is in use. The write test
// creates and removes a uniquely named ".cuewright_write_test" file, exclusively and never
// through a link. Folder choice goes through a FolderPicker, opening and revealing through a
// FileBrowser. This system has no sandbox, so there is no scoped access to start or stop.
//
//   FileSystemSaveFolder folder({prefs, picker, browser, mainQueue, home, videos / "cuewright"});
//   folder.setChoiceHandler([&](const std::filesystem::path& p) { model.chooseFolder(p); });
//   std::filesystem::path start = folder.initialSaveDirectory();
//
// Main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/capture/FileBrowser.h"
#include "app/capture/FolderPicker.h"
#include "app/capture/SaveFolder.h"
#include "platform/foundation/Log.h"

namespace cw {

class Preferences;
class Scheduler;

class FileSystemSaveFolder final : public SaveFolder {
 public:
  static constexpr const char* kBookmarkKey = "cw.rec.saveDirBookmark";
  static constexpr const char* kWriteTestPrefix = ".cuewright_write_test";
  static constexpr const char* kPrompt = "Choose";
  static constexpr const char* kCreateFolderMessage =
      "Create a folder named \"cuewright\" in Movies (or choose another folder), then select it.";
  static constexpr const char* kSelectFolderMessage = "Select a folder for cuewright recordings";

  struct Services {
    Preferences& preferences;
    FolderPicker& picker;
    FileBrowser& browser;
    Scheduler& mainQueue;
    std::filesystem::path home;           // may be empty
    std::filesystem::path defaultFolder;  // "cuewright" in the videos folder; may be empty
  };
  explicit FileSystemSaveFolder(Services services);
  ~FileSystemSaveFolder() override;

  // SaveFolder.
  [[nodiscard]] std::filesystem::path initialSaveDirectory() override;
  [[nodiscard]] std::filesystem::path homeFolder() const override { return home_; }
  // Logs "Failed to create save directory: %s" or "Save directory not writable: %s" on failure.
  [[nodiscard]] bool testSaveDirectory(const std::filesystem::path& folder) override;
  // Later, on the main queue: the chooser (asking for a new folder when none is stored), and
  // a confirmed folder goes to the choice handler.
  void promptForSaveDirectory() override;

  [[nodiscard]] std::filesystem::path defaultSaveDirectory() const { return defaultFolder_; }
  // The stored folder; none when nothing usable is stored (the data is left as it is).
  [[nodiscard]] std::optional<std::filesystem::path> resolveStoredSaveDirectory() const;
  [[nodiscard]] bool hasStoredChoice() const;
  // Every assignment of the folder: the default removes the stored choice, another folder is
  // stored. Returns its display ("~" for the home folder).
  std::string storeSaveDirectory(const std::filesystem::path& folder);
  // The chooser now; the confirmed folder (stored as by storeSaveDirectory), none when
  // cancelled (nothing changes).
  std::optional<std::filesystem::path> chooseSaveDirectory(bool needsFolderCreation);
  // Shows the folder in the file manager; a missing folder is not created and does not open.
  void openSaveDirectory(const std::filesystem::path& folder);
  // Selects the recording in the file manager; nothing when there is none or it is gone.
  void revealLastRecording(const std::optional<std::filesystem::path>& file);
  // Back to the default: removes the stored choice and returns the default folder.
  std::filesystem::path resetSaveDirectory();

  // Receives folders chosen through promptForSaveDirectory().
  void setChoiceHandler(std::function<void(const std::filesystem::path&)> handler) { onChosen_ = std::move(handler); }

 private:
  Preferences& prefs_;
  FolderPicker& picker_;
  FileBrowser& browser_;
  Scheduler& mainQueue_;
  std::filesystem::path home_;
  std::filesystem::path defaultFolder_;
  std::filesystem::path current_;  // the last folder stored or resolved
  std::function<void(const std::filesystem::path&)> onChosen_;
  Logger log_{kAppLogSubsystem, "Recording"};
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace cw
