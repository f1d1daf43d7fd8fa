// The end of a recording on the recording model: the move from the private folder into the
// save folder with real files, the texts when it cannot happen, the quiet and the noticed
// stop without a picture, and the wait a quit relies on; then the save-folder operations.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/capture/detail/RecordingFixture.h"
#include "tests/fakes/ScratchFolder.h"

namespace cw::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Works on real files under a scratch directory: the private folder and the save folder both live
// there, and home is the scratch root, so the save folder is shown as ~/save.
class RecordingSaving : public RecordingFixture {
 protected:
  ScratchFolder scratch{"cw-saving"};
  fs::path saveFolder = scratch.path() / "save";
  std::unique_ptr<RecordingModel> m;

  // The folders are set before make so that the model takes the save folder as its initial one;
  // access is granted here so every test can start a recording directly.
  void SetUp() override {
    temporaryFolder = scratch.path() / "private";
    fs::create_directories(saveFolder);
    folder.initial = saveFolder;
    folder.home = scratch.path();
    useLaptop();
    m = make();
    grantAccess(*m);
  }
  // Starts a recording and stops it `seconds` later.
  void record(double seconds) {
    m->startRecording();
    main.advance(durationFromSeconds(seconds));
    m->stopRecording();
  }
  // What the writer leaves behind: the armed file, written.
  fs::path writeArmedFile(const std::string& bytes = "movie") {
    if (recorder.armed.empty()) {
      ADD_FAILURE() << "no recording was armed";
      return {};
    }
    const fs::path file = recorder.armed.back();
    std::ofstream(file) << bytes;
    return file;
  }
  // The model handles a recording's end on the main queue, so the queue is drained before anything
  // is checked.
  void end(RecordingEnd e) {
    recorder.end(std::move(e));
    main.runUntilIdle();
  }
};

// Each pass records 3 s, writes distinct bytes and ends finished; the file must leave the private
// folder and land in the save folder with no error.
TEST_F(RecordingSaving, AFinishedFileMovesIntoTheSaveFolderAndTwoInOneSecondAreBothKept) {
  for (int i = 0; i < 2; ++i) {
    record(3);
    const fs::path file = writeArmedFile("movie " + std::to_string(i));
    end({RecordingEnd::Kind::finished, file, std::nullopt});
    ASSERT_TRUE(m->lastSavedURL()());
    EXPECT_EQ(m->lastSavedURL()()->parent_path(), saveFolder);
    EXPECT_EQ(m->lastRecordingError()(), std::nullopt);
    EXPECT_FALSE(fs::exists(file));
  }
  // The wall clock stands still: both started in the same second.
  ASSERT_EQ(recorder.armed.size(), 2u);
  // Both names come from the same second, so the second gets _2 after the first's stem and neither
  // file overwrites the other.
  EXPECT_EQ(recorder.armed[1].stem(), recorder.armed[0].stem().string() + "_2");
  EXPECT_TRUE(fs::exists(saveFolder / recorder.armed[0].filename()));
  EXPECT_TRUE(fs::exists(saveFolder / recorder.armed[1].filename()));
  EXPECT_FALSE(m->hasRecordingInFlight());
}

// Two ways the move can fail: the folder has turned unwritable by the end, or the save path is a
// regular file so the move itself errors. Either way the file stays in the private folder.
TEST_F(RecordingSaving, WhenTheFileCannotReachTheSaveFolderItStaysAndTheTextSaysWhy) {
  struct Case {
    const char* name;
    bool writable;
    bool folderIsAFile;
    std::string textStart;
  } cases[] = {
      {"not writable at the end", false, false,
       "Recording saved to temp folder \u2014 ~/save is not writable. Open Settings \u2192 Recording to choose a folder."},
      {"the move fails", true, true, "Recording saved to temp folder \u2014 couldn't move to ~/save: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case may have left a file or a folder at the save path, so it is removed and
    // rebuilt for each case.
    fs::remove_all(saveFolder);
    if (c.folderIsAFile)
      std::ofstream(saveFolder) << "in the way";
    else
      fs::create_directories(saveFolder);
    // Writable at the start so that the recording is armed at all; the check that fails is the one
    // made at the end.
    folder.writable = true;
    record(2);
    const fs::path file = writeArmedFile();
    folder.writable = c.writable;  // by the time the writer has finished
    end({RecordingEnd::Kind::finished, file, std::nullopt});
    EXPECT_EQ(m->lastSavedURL()(), file) << "it points into the private folder";
    EXPECT_TRUE(fs::exists(file)) << "never deleted there";
    ASSERT_TRUE(m->lastRecordingError()());
    // rfind at position 0 is a prefix test, needed because the move-failure text continues with
    // the system's own error.
    EXPECT_EQ(m->lastRecordingError()()->rfind(c.textStart, 0), 0u) << *m->lastRecordingError()();
    // Either failure also marks the save folder as not ready.
    EXPECT_FALSE(m->saveDirectoryReady()());
    fs::remove_all(saveFolder);
  }
}

TEST_F(RecordingSaving, AfterAWriterFailureWhatPlaysIsSavedAndTheFailureStaysShown) {
  const std::string full = "Could not write the movie: No space left on device";
  // The failure comes while recording: shown at once, and the recording stops then.
  m->startRecording();
  main.advance(std::chrono::seconds(30));
  const fs::path file = writeArmedFile("thirty seconds of movie");
  m->writerFailed(full);
  EXPECT_EQ(m->lastRecordingError()(), full);
  EXPECT_FALSE(m->isRecording()());
  EXPECT_EQ(recorder.finishes, 1);
  // The part before the failure plays: it goes to the save folder like any recording.
  end({RecordingEnd::Kind::finished, file, full});
  ASSERT_TRUE(m->lastSavedURL()());
  EXPECT_EQ(*m->lastSavedURL()(), saveFolder / file.filename());
  EXPECT_TRUE(fs::exists(saveFolder / file.filename()));
  EXPECT_EQ(m->lastRecordingError()(), full) << "the movie is shorter than recorded: still said";
  EXPECT_FALSE(m->hasRecordingInFlight());

  // Nothing of it played: the writer left no file, nothing is saved, the text says why.
  record(2);
  // An end of kind writerFailed with an empty path moves nothing and clears lastSavedURL, which
  // the recording before had set.
  end({RecordingEnd::Kind::writerFailed, {}, full});
  EXPECT_EQ(m->lastRecordingError()(), full);
  EXPECT_EQ(m->lastSavedURL()(), std::nullopt);
  EXPECT_FALSE(m->hasRecordingInFlight());
}

// The cut lies at one second, inclusive: 0.02 s and 0.9 s stay quiet while 1.0 s and 5 s get the
// text. Every run also stops the camera, since nothing else needs it.
TEST_F(RecordingSaving, AStopWithoutAPictureIsQuietAtOnceAndSaidAfterASecond) {
  struct Case {
    double seconds;
    std::optional<std::string> text;
  } cases[] = {{0.02, std::nullopt}, {0.9, std::nullopt}, {1.0, "Nothing was recorded: no camera picture arrived."},
               {5, "Nothing was recorded: no camera picture arrived."}};
  for (const Case& c : cases) {
    // Cleared for each case, so the stop count covers this run alone.
    session.calls.clear();
    record(c.seconds);
    end({RecordingEnd::Kind::noPicture, {}, std::nullopt});
    EXPECT_EQ(m->lastRecordingError()(), c.text) << c.seconds;
    EXPECT_EQ(m->lastSavedURL()(), std::nullopt);
    EXPECT_EQ(session.count("stop"), 1) << "the camera stops when nothing else needs it";
    // No case leaves anything in the save folder.
    EXPECT_TRUE(fs::is_empty(saveFolder));
  }
}

// whenRecordingSettled calls back at once when nothing is in flight; otherwise it holds the
// callback until the end has been handled, which a stop alone does not do.
TEST_F(RecordingSaving, TheQuitWaitEndsWhenTheFileIsSaved) {
  int settled = 0;
  m->whenRecordingSettled([&] { ++settled; });
  EXPECT_EQ(settled, 1) << "nothing in flight: at once";
  m->startRecording();
  EXPECT_TRUE(m->hasRecordingInFlight());
  m->stopRecording();
  m->whenRecordingSettled([&] { ++settled; });
  main.runUntilIdle();
  EXPECT_EQ(settled, 1) << "the file is still being finished";
  // writeArmedFile runs before end is called, so the file exists when the model moves it.
  end({RecordingEnd::Kind::finished, writeArmedFile(), std::nullopt});
  EXPECT_EQ(settled, 2);
  EXPECT_FALSE(m->hasRecordingInFlight());
}

// ---------------------------------------------------------------- save-folder operations

using SaveFolderOperations = RecordingFixture;

// A cancelled choice leaves the default, stores nothing and tests nothing. An unwritable choice is
// still stored and shown, only marked not ready, and the reset removes the stored choice and tests
// the default again.
TEST_F(SaveFolderOperations, ChoosingAFolderStoresShowsAndTestsItAndACancelChangesNothing) {
  auto m = make();
  folder.choice = std::nullopt;
  folder.tested.clear();
  m->chooseSaveDirectory(false);
  EXPECT_EQ(folder.chooserAsks, std::vector<bool>{false});
  EXPECT_EQ(m->saveDirectoryURL()(), "/home/ada/Movies/cuewright");
  EXPECT_FALSE(folder.stored);
  EXPECT_TRUE(folder.tested.empty());

  folder.choice = "/home/ada/clips/home/ada/best";
  folder.writable = false;
  m->chooseSaveDirectory(false);
  EXPECT_EQ(m->saveDirectoryURL()(), "/home/ada/clips/home/ada/best");
  // Each occurrence of the home folder in the path becomes ~, not only a leading one.
  EXPECT_EQ(m->saveDirectoryDisplay()(), "~/clips~/best") << "the home folder twice";
  EXPECT_EQ(folder.stored, fs::path("/home/ada/clips/home/ada/best"));
  EXPECT_FALSE(m->saveDirectoryReady()());

  folder.writable = true;
  m->resetSaveDirectory();
  EXPECT_EQ(m->saveDirectoryURL()(), "/home/ada/Movies/cuewright");
  EXPECT_EQ(m->saveDirectoryDisplay()(), "~/Movies/cuewright");
  EXPECT_FALSE(folder.stored);
  EXPECT_TRUE(m->saveDirectoryReady()());
}

// The prompt is posted to the main queue. The chooser is asked for a new folder while no folder is
// stored, and not once one is stored.
TEST_F(SaveFolderOperations, ThePromptRunsLaterAndAsksForANewFolderWhileNoneIsChosen) {
  auto m = make();
  m->promptForSaveDirectory();
  EXPECT_TRUE(folder.chooserAsks.empty());
  main.runUntilIdle();
  EXPECT_EQ(folder.chooserAsks, std::vector<bool>{true});
  folder.stored = "/srv/clips";
  m->promptForSaveDirectory();
  main.runUntilIdle();
  EXPECT_EQ(folder.chooserAsks, (std::vector<bool>{true, false}));
}

// Opening goes to the default folder. With no recording saved yet, reveal passes nullopt to the
// folder fake.
TEST_F(SaveFolderOperations, OpenAndRevealGoToTheFileManager) {
  auto m = make();
  m->openSaveDirectory();
  EXPECT_EQ(folder.opened, std::vector<fs::path>{"/home/ada/Movies/cuewright"});
  m->revealLastRecording();
  EXPECT_EQ(folder.revealed, std::vector<std::optional<fs::path>>{std::nullopt}) << "it decides there is none";
}

}  // namespace
}  // namespace cw::test
