// Starting and stopping a recording: the checks and their texts, the armed file, the duration
// timer and the resets, over the fake session, recorder and save folder.
#include <chrono>
#include <cstdlib>
#include <ctime>

#include "tests/capture/detail/RecordingFixture.h"

namespace cw::test {
namespace {

using Recording = RecordingFixture;
using Status = RecordingModel::PermissionStatus;
using std::chrono::milliseconds;

const char* const kCannotWrite =
    "Cannot write to ~/Movies/cuewright. Open Settings \u2192 Recording to choose a folder.";
const char* const kDenied = "Camera or microphone access denied. Open Settings \u2192 Recording to allow access.";

// Local time as UTC, so that file names are predictable.
class UtcRecording : public Recording {
 protected:
  // Forces TZ to UTC and calls tzset so that the timestamp in the armed file name does not depend
  // on the machine's zone; any previous value is kept for TearDown.
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  // Restores the saved zone, or removes TZ when none was set, and calls tzset again so that later
  // tests see the machine's own zone.
  void TearDown() override {
    if (saved_)
      setenv("TZ", saved_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  // Empty when TZ was unset at SetUp, which tells TearDown to unset it rather than restore it.
  std::optional<std::string> saved_;
};

// The folder check comes before access and before the camera, so both unwritable rows fail with
// kCannotWrite even with access granted or the camera running.
TEST_F(Recording, StartByFolderAndAccess) {
  struct Case {
    const char* name;
    bool writable;
    std::optional<bool> access;  // settled before the start; none: unknown
    bool sessionRunning;
    std::optional<bool> answer;  // the answer to a question asked by the start
    bool recording;
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {"folder not writable", false, true, false, std::nullopt, false, kCannotWrite},
      {"folder not writable, camera running", false, true, true, std::nullopt, false, kCannotWrite},
      {"access denied", true, false, false, std::nullopt, false, kDenied},
      {"access granted", true, true, false, std::nullopt, true, std::nullopt},
      {"undecided, then granted", true, std::nullopt, false, true, true, std::nullopt},
      {"undecided, then refused", true, std::nullopt, false, false, false, std::nullopt},
      {"camera already running, undecided", true, std::nullopt, true, std::nullopt, true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every fake and the model are rebuilt for each row, so no pending question, armed file or
    // tested path carries over from the row before.
    access.reset();
    session = FakeCaptureSession{};
    recorder = FakeMovieRecorder{};
    folder = FakeSaveFolder{};
    useLaptop();
    auto m = make();
    // Only a settled status is applied before the start; an unknown status leaves the question for
    // startRecording itself to ask.
    if (c.access) {
      if (*c.access)
        grantAccess(*m);
      else
        denyAccess(*m);
    }
    session.running = c.sessionRunning;
    folder.writable = c.writable;
    // Cleared after make so that only the check made by startRecording is compared against the
    // single expected path.
    folder.tested.clear();
    m->startRecording();
    // Answers camera and microphone alike, settling the question the start left open; the refused
    // row shows that a refusal sets no error text.
    if (c.answer) answerAccess(*c.answer, *c.answer);
    // Each row ends with no question outstanding: either none was asked, or answerAccess settled
    // it.
    EXPECT_EQ(access.pendingCount(), 0u);
    EXPECT_EQ(m->isRecording()(), c.recording);
    EXPECT_EQ(recorder.armed.size(), c.recording ? 1u : 0u);
    EXPECT_EQ(m->lastRecordingError()(), c.error);
    // The default folder is tested exactly once per start, even when access is denied or the
    // camera already runs.
    EXPECT_EQ(folder.tested, std::vector<std::filesystem::path>{"/home/ada/Movies/cuewright"});
    EXPECT_EQ(m->saveDirectoryReady()(), c.writable);
    EXPECT_EQ(folder.prompts(), 0) << "the chooser opens later, on the main queue";
    // The chooser is posted to the main queue, so it opens only once that queue drains, and then
    // once for each unwritable row.
    main.runUntilIdle();
    EXPECT_EQ(folder.prompts(), c.writable ? 0 : 1) << "the chooser opens for an unwritable folder";
  }
}

// The first start fails on the folder. The recorder is attached only afterwards, so it sees a
// single change, the reset to nullopt made by the second start.
TEST_F(Recording, AStartClearsTheLastError) {
  useLaptop();
  auto m = make();
  grantAccess(*m);
  folder.writable = false;
  m->startRecording();
  ASSERT_TRUE(m->lastRecordingError()());
  Recorder<std::optional<std::string>> errors(m->lastRecordingError());
  folder.writable = true;
  m->startRecording();
  EXPECT_EQ(errors.values, std::vector<std::optional<std::string>>{std::nullopt});
  EXPECT_TRUE(m->isRecording()());
}

// Under UTC the armed name is fixed: the prefix plus the fake clock's start time, written as date
// and time with dashes, inside the temporary folder rather than the save folder.
TEST_F(UtcRecording, BeginningStartsTheCameraArmsTheFileAndTimesIt) {
  useLaptop();
  auto m = make();
  grantAccess(*m);
  session.calls.clear();
  m->startRecording();
  EXPECT_EQ(session.count("configureAndStart"), 1) << "the camera was not running";
  ASSERT_EQ(recorder.armed.size(), 1u);
  EXPECT_EQ(recorder.armed[0], temporaryFolder / "cuewright_2025-03-07_14-05-09.mov");
  EXPECT_TRUE(m->isRecording()());
  EXPECT_EQ(m->recordingStartTime(), main.now());
  EXPECT_TRUE(m->hasDurationTimer());

  Recorder<double> durations(m->recordingDuration());
  // Advancing 1250 ms fires the 0.5 s timer at 500 and 1000 ms, giving two values, each the
  // elapsed seconds; 250 ms more reaches 1500 ms for a third tick of 1.5.
  main.advance(milliseconds(1250));
  EXPECT_EQ(durations.values, (std::vector<double>{0.5, 1.0})) << "refreshed every 0.5 s";
  main.advance(milliseconds(250));
  EXPECT_EQ(durations.values.back(), 1.5);
  // 1.5 s is shown as minutes and whole seconds with the fraction dropped, so 00:01.
  EXPECT_EQ(m->formattedDuration(), "00:01");
}

// No grantAccess here: with the session already running, the start neither asks for access,
// discovers video devices nor reconfigures the camera.
TEST_F(Recording, StartingWhileTheCameraRunsDoesNotReconfigureOrAsk) {
  useLaptop();
  auto m = make();
  session.running = true;  // for the eyeline or the virtual camera, access already given
  m->startRecording();
  EXPECT_TRUE(m->isRecording()());
  EXPECT_EQ(session.count("configureAndStart"), 0);
  EXPECT_TRUE(access.asked().empty());
  EXPECT_EQ(devices.videoDiscoveries, 0);
}

// After 2 s of ticks the stop zeroes the duration, clears the start time, drops the timer and
// finishes the recorder once; a further 2 s produces no tick.
TEST_F(Recording, StopResetsAndFinishesTheFile) {
  useLaptop();
  auto m = make();
  grantAccess(*m);
  m->startRecording();
  main.advance(milliseconds(2000));
  ASSERT_GT(m->recordingDuration()(), 0);
  m->stopRecording();
  EXPECT_FALSE(m->isRecording()());
  EXPECT_EQ(m->recordingDuration()(), 0);
  EXPECT_EQ(m->recordingStartTime(), std::nullopt);
  EXPECT_FALSE(m->hasDurationTimer());
  EXPECT_EQ(recorder.finishes, 1);
  Recorder<double> durations(m->recordingDuration());
  main.advance(milliseconds(2000));
  EXPECT_TRUE(durations.values.empty()) << "no tick after the stop";
}

// With no devices and no start, a stop publishes no isRecording change and finishes nothing.
TEST_F(Recording, StopWhenNotRecordingDoesNothing) {
  auto m = make();
  Recorder<bool> recording(m->isRecording());
  m->stopRecording();
  EXPECT_TRUE(recording.values.empty());
  EXPECT_EQ(recorder.finishes, 0);
}

// The second start at 200 ms replaces the first timer, so the next 1000 ms yields only the two
// ticks of one timer counted from the second start.
TEST_F(Recording, ASecondStartReplacesTheDurationTimer) {
  useLaptop();
  auto m = make();
  session.running = true;
  m->startRecording();
  main.advance(milliseconds(200));
  m->startRecording();
  Recorder<double> durations(m->recordingDuration());
  main.advance(milliseconds(1000));
  EXPECT_EQ(durations.values, (std::vector<double>{0.5, 1.0})) << "one timer ticking";
}

// writerFailed acts like a stop, with the given text shown as the error.
TEST_F(Recording, AWriterFailureShowsItsTextAndStops) {
  useLaptop();
  auto m = make();
  session.running = true;
  m->startRecording();
  m->writerFailed("The operation could not be completed");
  EXPECT_EQ(m->lastRecordingError()(), "The operation could not be completed");
  EXPECT_FALSE(m->isRecording()());
  EXPECT_FALSE(m->hasDurationTimer());
  EXPECT_EQ(recorder.finishes, 1);
}

// The session stop waits for releaseRecordingFolderAccess, and even then happens only when the
// eyeline is not active.
TEST_F(Recording, TheEndOfARecordingLetsAnIdleSessionStop) {
  struct Case {
    const char* name;
    bool eyeline;
    bool stops;
  };
  for (const Case& c : {Case{"idle", false, true}, Case{"eyeline still shown", true, false}}) {
    SCOPED_TRACE(c.name);
    session = FakeCaptureSession{};
    useLaptop();
    auto m = make();
    grantAccess(*m);
    m->startRecording();
    m->setIsEyelineActive(c.eyeline);
    m->stopRecording();
    EXPECT_EQ(session.count("stop"), 0) << "the stop waits for the file";
    m->releaseRecordingFolderAccess();
    EXPECT_EQ(session.count("stop"), c.stops ? 1 : 0);
  }
}

// With the eyeline off, the running recording alone is enough to keep the session when an idle
// stop is asked for.
TEST_F(Recording, SwitchingTheEyelineOffWhileRecordingKeepsTheSession) {
  useLaptop();
  auto m = make();
  grantAccess(*m);
  m->startEyeline();
  m->startRecording();
  m->setIsEyelineActive(false);
  m->stopSessionIfIdle();
  EXPECT_EQ(session.count("stop"), 0);
}

}  // namespace
}  // namespace cw::test
