/*
 * Tests FileSystemSaveFolder, which decides where recordings are saved, keeps the user's choice in
 * preferences, checks that a folder can be written, and opens or reveals folders and files.
 * SaveFolderRig wires it to in-memory preferences, a fake folder picker and file browser, and a
 * scratch home whose Videos/cuewright is the default. The choice is stored as raw path bytes under
 * kBookmarkKey. Storing the default removes it, while an unusable stored value is ignored when
 * resolving yet left in place. The write test must create the folder, leave no file behind and
 * never follow a link.
 */
#include "app/capture/recording/FileSystemSaveFolder.h"
#include "app/capture/recording/SaveFolderDisplay.h"

#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "platform/foundation/Log.h"
#include "platform/foundation/Preferences.h"
#include "tests/fakes/FakeFileBrowser.h"
#include "tests/fakes/FakeFolderPicker.h"
#include "tests/fakes/ScratchFolder.h"

namespace cw {
namespace {

namespace fs = std::filesystem;

struct SaveFolderRig {
  test::ScratchFolder scratch{"cw-savefolder"};
  fs::path home = scratch.path() / "home";
  fs::path videos = home / "Videos";
  std::unique_ptr<Preferences> prefs = Preferences::inMemory();
  test::FakeFolderPicker picker;
  test::FakeFileBrowser browser;
  FileSystemSaveFolder folder{{*prefs, picker, browser, home, videos / "cuewright"}};

  // Reads the stored choice back as text; nullopt when the key is missing or holds something other
  // than data.
  [[nodiscard]] std::optional<std::string> stored() const {
    auto v = prefs->object(FileSystemSaveFolder::kBookmarkKey);
    const auto* d = v ? v->as<PrefValue::Data>() : nullptr;
    if (!d) return std::nullopt;
    return std::string(d->bytes.begin(), d->bytes.end());
  }
  // Writes bytes straight into preferences, bypassing the folder's own checks, so the tests can
  // plant unusable choices.
  void storeRaw(const std::string& text) {
    prefs->set(FileSystemSaveFolder::kBookmarkKey, PrefValue(PrefValue::Data{{text.begin(), text.end()}}));
  }
};

std::set<std::string> entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// rfind at position 0 makes this a prefix test on each captured record's message.
bool logged(const CapturingLogSink& sink, const std::string& prefix) {
  for (const auto& r : sink.records())
    if (r.message.rfind(prefix, 0) == 0) return true;
  return false;
}

TEST(FileSystemSaveFolder, startsInCuewrightInTheVideosFolderWithNothingStored) {
  SaveFolderRig rig;
  EXPECT_EQ(rig.folder.initialSaveDirectory(), rig.videos / "cuewright");
  EXPECT_EQ(rig.folder.defaultSaveDirectory(), rig.videos / "cuewright");
  // Storing the default must leave nothing stored.
  rig.folder.storeSaveDirectory(rig.videos / "cuewright");
  // The home prefix is displayed as ~.
  EXPECT_EQ(saveFolderDisplay(rig.folder.defaultSaveDirectory(), rig.folder.homeFolder()), "~/Videos/cuewright");
  EXPECT_FALSE(rig.stored());
  EXPECT_EQ(rig.folder.homeFolder(), rig.home);
}

TEST(FileSystemSaveFolder, storesAChosenFolderAndRemovesTheChoiceForTheDefault) {
  SaveFolderRig rig;
  const fs::path chosen = rig.scratch.path() / "clips";
  fs::create_directories(chosen);
  rig.folder.storeSaveDirectory(chosen);
  EXPECT_EQ(rig.stored(), chosen.string());
  EXPECT_TRUE(rig.folder.hasStoredChoice());
  EXPECT_EQ(rig.folder.resolveStoredSaveDirectory(), chosen);
  EXPECT_EQ(rig.folder.initialSaveDirectory(), chosen);
  rig.folder.storeSaveDirectory(rig.videos / "cuewright");
  EXPECT_FALSE(rig.stored());
}

TEST(FileSystemSaveFolder, anUnusableStoredChoiceGivesTheDefaultAndStaysStored) {
  SaveFolderRig rig;
  // A missing folder, a relative path, a path with an embedded NUL (the explicit length 9 keeps
  // it), and empty text.
  for (const std::string& raw : {(rig.scratch.path() / "gone").string(), std::string("relative/clips"),
                                 std::string("/with\0nul", 9), std::string()}) {
    rig.storeRaw(raw);
    EXPECT_EQ(rig.folder.resolveStoredSaveDirectory(), std::nullopt) << raw;
    EXPECT_EQ(rig.folder.initialSaveDirectory(), rig.videos / "cuewright") << raw;
    EXPECT_EQ(rig.stored(), raw);
  }
  // A string rather than data under the key does not count as a stored choice at all.
  rig.prefs->setString(FileSystemSaveFolder::kBookmarkKey, rig.scratch.path().string());  // not data
  EXPECT_EQ(rig.folder.resolveStoredSaveDirectory(), std::nullopt);
  EXPECT_FALSE(rig.folder.hasStoredChoice());
}

TEST(FileSystemSaveFolder, writeTestMakesTheFolderAndLeavesNothingBehind) {
  SaveFolderRig rig;
  const fs::path folder = rig.videos / "cuewright";
  EXPECT_TRUE(rig.folder.testSaveDirectory(folder));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(entries(folder).empty());
}

TEST(FileSystemSaveFolder, writeTestNeverFollowsAPlantedLink) {
  SaveFolderRig rig;
  const fs::path folder = rig.scratch.path() / "shared";
  fs::create_directories(folder);
  const fs::path victim = rig.scratch.path() / "victim";
  { std::ofstream(victim) << "precious"; }
  // Links named like the write test's file: one to a real file and one dangling. The test must
  // neither write through them nor replace them.
  fs::create_symlink(victim, folder / FileSystemSaveFolder::kWriteTestPrefix);
  fs::create_symlink(rig.scratch.path() / "absent", folder / (std::string(FileSystemSaveFolder::kWriteTestPrefix) + "-x"));
  const auto before = entries(folder);
  EXPECT_TRUE(rig.folder.testSaveDirectory(folder));
  EXPECT_EQ(entries(folder), before);
  // victim still holds its 8 bytes of "precious".
  EXPECT_EQ(fs::file_size(victim), 8u);
  EXPECT_FALSE(fs::exists(rig.scratch.path() / "absent"));
  EXPECT_TRUE(fs::is_symlink(folder / FileSystemSaveFolder::kWriteTestPrefix));
}

TEST(FileSystemSaveFolder, writeTestFailsWhereAFileStandsForTheFolder) {
  SaveFolderRig rig;
  const fs::path blocker = rig.scratch.path() / "blocker";
  { std::ofstream(blocker) << "x"; }
  struct Case {
    const char* what;
    fs::path folder;
  } cases[] = {{"the folder is a file", blocker}, {"a parent is a file", blocker / "cuewright"}, {"no folder", {}}};
  for (const Case& c : cases) {
    // Each case gets a fresh capture, so each log check sees only that case's records.
    ScopedLogCapture capture;
    EXPECT_FALSE(rig.folder.testSaveDirectory(c.folder)) << c.what;
    EXPECT_TRUE(logged(capture.sink(), "Failed to create save directory: ")) << c.what;
  }
  EXPECT_EQ(fs::file_size(blocker), 1u);
}

TEST(FileSystemSaveFolder, chooserAsksWithTheRightTextsAndACancelChangesNothing) {
  SaveFolderRig rig;
  fs::create_directories(rig.videos);
  const fs::path chosen = rig.scratch.path() / "clips";
  fs::create_directories(chosen);
  rig.folder.storeSaveDirectory(chosen);
  // With a nullopt answer the folder returns nothing and the stored choice stays as it was.
  rig.picker.answer = std::nullopt;
  EXPECT_EQ(rig.folder.chooseSaveDirectory(false), std::nullopt);
  EXPECT_EQ(rig.stored(), chosen.string());
  ASSERT_EQ(rig.picker.requests.size(), 1u);
  EXPECT_EQ(rig.picker.requests[0].prompt, "Choose");
  EXPECT_EQ(rig.picker.requests[0].message, "Select a folder for cuewright recordings");
  // The picker starts at the stored choice.
  EXPECT_EQ(rig.picker.requests[0].startFolder, chosen);
  EXPECT_TRUE(rig.picker.requests[0].canCreateFolders);

  const fs::path other = rig.scratch.path() / "other";
  rig.picker.answer = other;
  // With true, the message asks for a cuewright folder in Videos and the picker starts in Videos;
  // the picked folder is stored and returned.
  EXPECT_EQ(rig.folder.chooseSaveDirectory(true), other);
  EXPECT_EQ(rig.picker.requests[1].message,
            "Create a folder named \"cuewright\" in Videos (or choose another folder), then select it.");
  EXPECT_EQ(rig.picker.requests[1].startFolder, rig.videos);
  EXPECT_EQ(rig.stored(), other.string());
}

TEST(FileSystemSaveFolder, opensAndRevealsOnlyWhatExists) {
  SaveFolderRig rig;
  const fs::path folder = rig.videos / "cuewright";
  rig.folder.openSaveDirectory(folder);  // missing: not created, not opened
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(rig.browser.opened.empty());
  fs::create_directories(folder);
  rig.folder.openSaveDirectory(folder);
  EXPECT_EQ(rig.browser.opened, std::vector<fs::path>{folder});

  const fs::path movie = folder / "cuewright_2025-03-07_14-05-09.mov";
  rig.folder.revealLastRecording(std::nullopt);
  rig.folder.revealLastRecording(movie);  // deleted, or never there
  EXPECT_TRUE(rig.browser.revealed.empty());
  EXPECT_EQ(rig.browser.opened.size(), 1u);  // not the folder instead
  { std::ofstream(movie) << "m"; }
  // It reveals only once the file exists.
  rig.folder.revealLastRecording(movie);
  EXPECT_EQ(rig.browser.revealed, std::vector<fs::path>{movie});
}

}  // namespace
}  // namespace cw
