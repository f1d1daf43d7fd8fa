// The quit's wait for a recording on virtual time: it ends when the movie is saved, a second
// quit joins it instead of cutting it short, a writer slower than five seconds is still waited
// for, and the limit lets the quit go ahead.
#include "app/capture/RecordingQuitWait.h"

#include <chrono>

#include "platform/foundation/Log.h"
#include "tests/capture/detail/RecordingFixture.h"

namespace cw::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

class QuitWait : public RecordingFixture {
 protected:
  std::unique_ptr<RecordingModel> m;
  std::unique_ptr<RecordingQuitWait> wait;
  std::vector<bool> done;  // `saved` of each finished request, in order

  void SetUp() override {
    useLaptop();
    m = make();
    grantAccess(*m);
    wait = std::make_unique<RecordingQuitWait>(*m, main);
  }
  void quit() {
    wait->request([this](bool saved) { done.push_back(saved); });
  }
  // The writer finishes the armed file; the model then moves it.
  void writerEnds() {
    recorder.end({RecordingEnd::Kind::noPicture, {}, std::nullopt});
    main.runUntilIdle();
  }
};

TEST_F(QuitWait, WithoutARecordingTheQuitGoesAheadAtOnce) {
  quit();
  EXPECT_EQ(done, std::vector<bool>{true});
  EXPECT_TRUE(m->refusesNewRecordings());
}

TEST_F(QuitWait, ASecondQuitJoinsTheFirstAndBothEndWhenTheMovieIsSaved) {
  m->startRecording();
  quit();
  EXPECT_FALSE(m->isRecording()()) << "stopped by the first quit";
  EXPECT_EQ(recorder.finishes, 1);
  main.advance(milliseconds(10));
  quit();  // a second SIGTERM, or Quit again from the menu
  m->startRecording();  // a record command during the wait
  EXPECT_FALSE(m->isRecording()());
  EXPECT_EQ(recorder.armed.size(), 1u);
  main.advance(seconds(2));
  EXPECT_TRUE(done.empty()) << "the movie is still being finished";
  EXPECT_TRUE(wait->isWaiting());
  writerEnds();
  EXPECT_EQ(done, (std::vector<bool>{true, true}));
  EXPECT_FALSE(wait->isWaiting());
}

TEST_F(QuitWait, AWriterSlowerThanFiveSecondsIsStillWaitedFor) {
  ScopedLogCapture logs;
  m->startRecording();
  quit();
  main.advance(seconds(5));
  EXPECT_TRUE(done.empty());
  EXPECT_TRUE(logs.sink().contains("The recording is still being finished: waiting for its file"));
  main.advance(seconds(2));
  EXPECT_TRUE(done.empty());
  writerEnds();
  EXPECT_EQ(done, std::vector<bool>{true});
}

TEST_F(QuitWait, AfterTheLimitTheQuitGoesAheadAndALaterEndChangesNothing) {
  ScopedLogCapture logs;
  m->startRecording();
  quit();
  main.advance(durationFromSeconds(RecordingQuitWait::kLimit) - milliseconds(1));
  EXPECT_TRUE(done.empty());
  main.advance(milliseconds(1));
  EXPECT_EQ(done, std::vector<bool>{false});
  EXPECT_TRUE(logs.sink().contains(
      "The recording was not saved before the quit: what was written of it stays in the recordings folder"));
  writerEnds();
  quit();
  EXPECT_EQ(done, (std::vector<bool>{false, false})) << "the quit already went ahead";
}

}  // namespace
}  // namespace cw::test
