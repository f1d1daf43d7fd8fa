// The recorder's writer steps with fake writers: `processing` and `setup` are stepped by hand,
// and the test thread plays the processing queue when it calls the frame and audio steps.
// frame() lets the writer's setup end before it returns; frameDuringSetup() does not.
#include "app/capture/recording/MovieFileRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "platform/foundation/VirtualScheduler.h"
#include "tests/fakes/FakeMovieWriter.h"
#include "tests/fakes/ScratchFolder.h"
#include "tests/fakes/TestImages.h"

namespace cw::test {
namespace {

// The recorder is declared after the two schedulers and the writer maker it is given, so they are
// built before it and destroyed after it. Work posted to either scheduler runs only when a test
// drains or advances it.
class MovieFileRecorderTest : public ::testing::Test {
 protected:
  VirtualScheduler processing;
  VirtualScheduler setup;
  FakeMovieWriterMaker writers;
  MovieFileRecorder recorder{processing, setup, writers};
  ScratchFolder scratch{"cw-recorder"};
  std::filesystem::path file = scratch.path() / "cuewright_2025-03-07_14-05-09.mov";
  // Read by the targetFPS callback each time it is called, so a test sets it before arm() to
  // choose the writer's frame rate.
  double fps = 30;
  // Every description given to the writer-failed callback, in order.
  std::vector<std::string> failures;
  // Every RecordingEnd given to the ended callback; most tests expect exactly one.
  std::vector<RecordingEnd> ends;

  void arm() {
    // The callbacks are, in order, writer failed, ended, and target frame rate.
    recorder.arm(file, {[this](std::string d) { failures.push_back(std::move(d)); },
                        [this](RecordingEnd e) { ends.push_back(std::move(e)); }, [this] { return fps; }});
    // Drained so that whatever arm() posted to the processing queue has run before the test goes
    // on.
    processing.runUntilIdle();
  }
  void finish() {
    // The writer's completion is not run here; tests call runCompletion on the fake to let the
    // recording end.
    recorder.finish();
    processing.runUntilIdle();
  }
  void frameDuringSetup(int w, int h, HostTime t) {
    // The time is stamped on the image and also passed to the call. The setup queue is left alone,
    // so a writer setup this frame posts stays pending.
    auto f = uniformImage(w, h, 1, 2, 3);
    f->setHostTime(t);
    recorder.writeVideoFrame(f, w, h, t);
  }
  void frame(int w, int h, HostTime t) {
    frameDuringSetup(w, h, t);
    settleSetup();
  }
  // The setup queue's work, then what it handed back to the processing queue.
  void settleSetup() {
    // Setup runs first so that anything it posts back to the processing queue is there when that
    // queue is drained.
    setup.runUntilIdle();
    processing.runUntilIdle();
  }
  // Times in append order, so a comparison also checks the order frames were written in.
  [[nodiscard]] static std::vector<HostTime> videoTimes(const FakeMovieWriter& w) {
    std::vector<HostTime> times;
    for (const auto& v : w.appendedVideo) times.push_back(v.time);
    return times;
  }
  static AudioSampleBufferRef audio(HostTime t) {
    // 480 mono samples at 48000 Hz make a 10 ms buffer starting at t.
    return std::make_shared<AudioSampleBuffer>(AudioSampleBuffer{std::vector<float>(480), 480, 1, 48000, t});
  }
};

TEST_F(MovieFileRecorderTest, TheFirstFrameSetsTheWriterUpAtTheCameraSizeAndTheSecondStartsTheMovie) {
  fps = 60;
  arm();
  EXPECT_TRUE(recorder.isWritingFrames());
  EXPECT_TRUE(writers.writers.empty()) << "nothing before the first frame";
  recorder.writeAudio(audio(900));
  // This frame only sets the writer up; the 900 buffer before it never reaches the writer.
  frame(1280, 720, 1000);
  ASSERT_EQ(writers.writers.size(), 1u);
  FakeMovieWriter& w = *writers.writers[0];
  EXPECT_EQ(w.path, file);
  ASSERT_TRUE(w.video && w.audio);
  EXPECT_EQ(w.video->width, 1280);
  EXPECT_EQ(w.video->height, 720);
  // 1280 × 720 × 6 = 5529600, the same six bits per pixel the settings test shows.
  EXPECT_EQ(w.video->averageBitRate, 5529600);
  EXPECT_EQ(w.video->expectedFrameRate, 60);
  // The writer's audio output is 44100 Hz mono at 128 kbit/s, although the buffers given are 48000
  // Hz.
  EXPECT_EQ(w.audio->sampleRate, 44100);
  EXPECT_EQ(w.audio->channelCount, 1);
  EXPECT_EQ(w.audio->bitRate, 128000);
  EXPECT_TRUE(w.appendedVideo.empty()) << "the frame that set the writer up is left out";
  recorder.writeAudio(audio(1010));
  // 1010 comes after the setup frame but before the session starts at the next frame, so it is
  // dropped.
  EXPECT_TRUE(w.appendedAudio.empty()) << "no sound before the movie's time line starts";

  frame(1280, 720, 2000);
  frame(1920, 1080, 3000);  // the camera changed: the writer scales to the first size
  recorder.writeAudio(audio(2100));
  // The session starts at the first appended frame, 2000, not at the setup frame's 1000.
  EXPECT_EQ(w.sessionStart, HostTime(2000));
  ASSERT_EQ(w.appendedVideo.size(), 2u);
  EXPECT_EQ(w.appendedVideo[0].time, 2000);
  EXPECT_EQ(w.appendedVideo[1].width, 1920);
  ASSERT_EQ(w.appendedAudio.size(), 1u);
  EXPECT_EQ(w.appendedAudio[0].time, 2100);

  w.ready = false;  // the encoder is behind: frames are dropped, not queued
  frame(1280, 720, 4000);
  EXPECT_EQ(w.appendedVideo.size(), 2u);

  finish();
  EXPECT_FALSE(recorder.isWritingFrames());
  // Finishing marks both tracks finished and asks the writer to finish.
  EXPECT_TRUE(w.videoFinished && w.audioFinished && w.finishCalled);
  EXPECT_TRUE(ends.empty()) << "the end waits for the writer";
  w.runCompletion();  // the writer goes with its completion
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].kind, RecordingEnd::Kind::finished);
  EXPECT_EQ(ends[0].file, file);
  EXPECT_EQ(ends[0].error, std::nullopt);
  EXPECT_TRUE(failures.empty());
}

TEST_F(MovieFileRecorderTest, AStopBeforeASecondFrameKeepsNoFileAndSaysNoPicture) {
  // Before any frame: no writer; after only the frame that set the writer up: a movie without
  // a frame, which is no recording either. The file reserved for it goes in both cases.
  for (int framesBeforeStop : {0, 1}) {
    SCOPED_TRACE(framesBeforeStop);
    ends.clear();
    writers.writers.clear();
    { std::ofstream{file}; }  // reserved by the model
    arm();
    for (int i = 0; i < framesBeforeStop; ++i) frame(640, 480, 1000 + i);
    finish();
    // With no frame no writer exists; with one frame the writer was made but holds no picture.
    EXPECT_EQ(writers.writers.size(), std::size_t(framesBeforeStop));
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].kind, RecordingEnd::Kind::noPicture);
    // The reserved file is removed in both cases.
    EXPECT_FALSE(std::filesystem::exists(file));
    frame(640, 480, 5000);  // after the stop: ignored
    EXPECT_EQ(writers.writers.size(), std::size_t(framesBeforeStop));
  }
}

// Playable decides whether the file is kept after a mid-recording failure: kept as finished, or
// removed as writerFailed.
TEST_F(MovieFileRecorderTest, AWriterThatFailsWhileWritingSaysSoAtOnceAndKeepsWhatPlays) {
  struct Case {
    bool playable;
    RecordingEnd::Kind kind;
  } cases[] = {{true, RecordingEnd::Kind::finished}, {false, RecordingEnd::Kind::writerFailed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.playable);
    failures.clear();
    ends.clear();
    writers.writers.clear();
    arm();
    frame(640, 480, 1);
    frame(640, 480, 2);
    recorder.writeAudio(audio(3));
    FakeMovieWriter& w = *writers.writers[0];
    ASSERT_EQ(w.appendedVideo.size(), 1u);
    // The failure is reported at the next buffer given to the recorder; after it no more frames or
    // sound are appended.
    w.failWhileWriting("Could not write the movie: No space left on device");
    w.playable = c.playable;
    recorder.writeAudio(audio(4));
    EXPECT_EQ(failures, std::vector<std::string>{"Could not write the movie: No space left on device"})
        << "at the next buffer, not at the stop";
    frame(640, 480, 5);
    recorder.writeAudio(audio(6));
    EXPECT_EQ(failures.size(), 1u) << "once";
    EXPECT_EQ(w.appendedVideo.size(), 1u);
    EXPECT_EQ(w.appendedAudio.size(), 1u);
    { std::ofstream(file) << "what was written"; }
    finish();  // the model stops the recording after the failure
    w.runCompletion();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].kind, c.kind);
    EXPECT_EQ(ends[0].error, "Could not write the movie: No space left on device");
    // An unplayable recording ends with an empty path, not the removed file's path.
    EXPECT_EQ(ends[0].file, c.playable ? file : std::filesystem::path());
    EXPECT_EQ(std::filesystem::exists(file), c.playable) << "a file of which nothing plays is not left behind";
  }
}

// A create error and a start error are passed on as given; a start error with empty text is
// reported as "Failed to start writing".
TEST_F(MovieFileRecorderTest, WritersThatCannotBeMadeOrStartedSayWhyAndKeepNothing) {
  struct Case {
    std::optional<std::string> createError, startError;
    std::string text;
  } cases[] = {{"No such folder", std::nullopt, "No such folder"},
               {std::nullopt, "Encoder refused", "Encoder refused"},
               {std::nullopt, "", "Failed to start writing"}};
  for (const Case& c : cases) {
    failures.clear();
    ends.clear();
    writers.writers.clear();
    writers.failCreateWith = c.createError;
    writers.failStartWith = c.startError;
    { std::ofstream(file) << ""; }  // as a real writer creates it
    arm();
    frame(640, 480, 1);
    frame(640, 480, 2);
    EXPECT_EQ(failures, std::vector<std::string>{c.text});
    // Only a start failure is checked for removal by the time the failure is reported.
    if (c.startError) {
      EXPECT_FALSE(std::filesystem::exists(file)) << "a writer that never started holds nothing";
    }
    finish();  // the model stops the recording after the failure
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].kind, RecordingEnd::Kind::writerFailed) << c.text;
  }
}

TEST_F(MovieFileRecorderTest, AWriterThatFailsWhileFinishingGivesItsDescription) {
  arm();
  frame(640, 480, 1);
  frame(640, 480, 2);
  finish();
  writers.writers[0]->runCompletion("Disk full");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].kind, RecordingEnd::Kind::finished);
  // A finishing error still gives a finished end, with the error's description attached.
  EXPECT_EQ(ends[0].error, "Disk full");
}

TEST_F(MovieFileRecorderTest, ArmingAgainFinishesTheRecordingBeforeSoNothingIsLost) {
  arm();
  frame(640, 480, 1);
  frame(640, 480, 2);
  FakeMovieWriter& first = *writers.writers[0];
  // With completeAtOnce the first writer's completion runs inside the stop that the second arm()
  // makes, so its end arrives before arm() returns.
  first.completeAtOnce = true;
  file = scratch.path() / "second.mov";
  arm();
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].kind, RecordingEnd::Kind::finished);
  // `file` now names second.mov, so the end must carry the first recording's path.
  EXPECT_EQ(ends[0].file, scratch.path() / "cuewright_2025-03-07_14-05-09.mov");
  EXPECT_TRUE(recorder.isWritingFrames());
  frame(640, 480, 3);
  EXPECT_EQ(writers.writers.back()->path, file);
}

TEST_F(MovieFileRecorderTest, FramesThatComeWhileTheWriterIsSetUpAreWrittenInOrderWithTheirTimes) {
  fps = 60;
  arm();
  frameDuringSetup(1280, 720, 1000);  // sets the writer up, on the setup queue
  // The processing queue alone cannot make the writer while setup is undrained.
  processing.runUntilIdle();
  EXPECT_TRUE(writers.writers.empty()) << "the writer is made on the setup queue, not the processing queue";
  recorder.writeAudio(audio(1500));  // before the movie's first frame: left out
  frameDuringSetup(1280, 720, 2000);
  recorder.writeAudio(audio(2100));
  frameDuringSetup(1280, 720, 3000);
  recorder.writeAudio(audio(3100));
  // The frames held at 2000 and 3000 are written in order once setup ends. The session starts at
  // 2000, and both buffers after it are kept.
  settleSetup();
  ASSERT_EQ(writers.writers.size(), 1u);
  FakeMovieWriter& w = *writers.writers[0];
  ASSERT_TRUE(w.video);
  EXPECT_EQ(w.video->width, 1280);
  EXPECT_EQ(w.video->expectedFrameRate, 60);
  EXPECT_EQ(w.sessionStart, HostTime(2000));
  EXPECT_EQ(videoTimes(w), (std::vector<HostTime>{2000, 3000}));
  ASSERT_EQ(w.appendedAudio.size(), 2u);
  EXPECT_EQ(w.appendedAudio[0].time, 2100);
  EXPECT_EQ(w.appendedAudio[1].time, 3100);

  frame(1280, 720, 4000);  // after the setup: straight on
  recorder.writeAudio(audio(4100));
  EXPECT_EQ(videoTimes(w), (std::vector<HostTime>{2000, 3000, 4000}));
  EXPECT_EQ(w.appendedAudio.size(), 3u);
  finish();
  w.runCompletion();
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].kind, RecordingEnd::Kind::finished);
}

// With bound N, the frames at 100 to 100+N+4 exceed it by five. The first five are dropped, so the
// movie starts at 105 with no gap.
TEST_F(MovieFileRecorderTest, ASetupThatOutlastsTheHeldFramesStartsTheMovieLaterWithoutAHole) {
  arm();
  frameDuringSetup(640, 480, 1);
  const int extra = 5;
  const int count = int(MovieFileRecorder::kFramesHeldDuringSetup) + extra;
  for (int i = 0; i < count; ++i) frameDuringSetup(640, 480, 100 + i);
  settleSetup();
  ASSERT_EQ(writers.writers.size(), 1u);
  FakeMovieWriter& w = *writers.writers[0];
  std::vector<HostTime> newest;
  for (int i = extra; i < count; ++i) newest.push_back(100 + i);
  EXPECT_EQ(videoTimes(w), newest) << "the newest are kept, no more than the bound";
  EXPECT_EQ(w.sessionStart, HostTime(100 + extra));
}

TEST_F(MovieFileRecorderTest, AStopDuringTheSetupEndsTheRecordingOnceTheSetupHasEnded) {
  struct Case {
    const char* name;
    int framesAfterTheFirst;
    std::optional<std::string> startError;
    RecordingEnd::Kind kind;
    std::optional<std::string> error;
  } cases[] = {
      {"frames held", 2, std::nullopt, RecordingEnd::Kind::finished, std::nullopt},
      {"only the frame that set the writer up", 0, std::nullopt, RecordingEnd::Kind::noPicture, std::nullopt},
      {"a writer that did not start", 2, "Encoder refused", RecordingEnd::Kind::writerFailed, "Encoder refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    failures.clear();
    ends.clear();
    writers.writers.clear();
    // An empty optional clears any start error from an earlier case.
    writers.failStartWith = c.startError;
    { std::ofstream{file}; }  // reserved by the model
    arm();
    frameDuringSetup(640, 480, 10);
    for (int i = 1; i <= c.framesAfterTheFirst; ++i) frameDuringSetup(640, 480, 10 + i);
    finish();
    EXPECT_FALSE(recorder.isWritingFrames());
    // The end is only reported after the setup queue has run.
    EXPECT_TRUE(ends.empty()) << "the end waits for the setup";
    frameDuringSetup(640, 480, 50);  // after the stop: not held
    settleSetup();
    if (c.kind == RecordingEnd::Kind::finished) {
      ASSERT_EQ(writers.writers.size(), 1u);
      FakeMovieWriter& w = *writers.writers[0];
      // 10 set the writer up and 50 came after the stop, so only 11 and 12 are written.
      EXPECT_EQ(videoTimes(w), (std::vector<HostTime>{11, 12}));
      EXPECT_TRUE(w.videoFinished && w.audioFinished && w.finishCalled);
      w.runCompletion();
    }
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].kind, c.kind);
    EXPECT_EQ(ends[0].error, c.error);
    // The reserved file is kept only when the movie has a picture.
    EXPECT_EQ(std::filesystem::exists(file), c.kind == RecordingEnd::Kind::finished);
    EXPECT_TRUE(failures.empty()) << "a failure after the stop is told by the end, so no later recording stops for it";
  }
}

TEST_F(MovieFileRecorderTest, AStopTakesTheSoundCapturedUpToTheLastFramesEndForABoundedTime) {
  // 30 fps: frames every 33.3 ms; sound in 10 ms buffers that a busy machine delivers after the
  // frames. The movie's picture ends one period after its last frame.
  constexpr HostTime kMs = 1'000'000;
  auto sound = [](HostTime t) {
    return std::make_shared<AudioSampleBuffer>(AudioSampleBuffer{std::vector<float>(480), 480, 1, 48000, t});
  };
  struct Case {
    const char* name;
    std::vector<HostTime> soundAfterTheStop;  // buffers (their start, ms) that come after finish()
    bool deadlinePasses;
    std::size_t soundInTheMovie;
  };
  const Case cases[] = {
      {"the late sound comes and ends it", {1063, 1073, 1083}, false, 6},
      {"no more sound: the wait is bounded", {}, true, 3},
      {"sound captured after the picture's end ends it and is left out", {1063, 1110}, false, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ends.clear();
    writers.writers.clear();
    arm();
    frame(640, 480, 1000 * kMs);  // sets the writer up
    frame(640, 480, 1033 * kMs);
    frame(640, 480, 1066 * kMs);
    FakeMovieWriter& w = *writers.writers.back();
    // Three 10 ms buffers cover 1033 to 1063 ms. The picture ends one period after the last frame:
    // 1066 + 33.3 ≈ 1099 ms.
    for (HostTime t : {1033, 1043, 1053}) recorder.writeAudio(sound(t * kMs));  // up to 1063 ms
    ASSERT_EQ(w.appendedAudio.size(), 3u);
    finish();
    EXPECT_FALSE(recorder.isWritingFrames());
    // The frames written are 1033 and 1066; 1000 set the writer up.
    frame(640, 480, 1100 * kMs);  // after the stop: no frame is taken
    EXPECT_EQ(w.appendedVideo.size(), 2u);
    EXPECT_FALSE(w.finishCalled) << "the sound up to 1099 ms is still on its way";
    EXPECT_TRUE(ends.empty());
    // In the third case, 1063 is kept. 1110 starts after the picture's end near 1099, so it ends
    // the wait without being appended: four buffers in all.
    for (HostTime t : c.soundAfterTheStop) recorder.writeAudio(sound(t * kMs));
    if (c.deadlinePasses) {
      // One millisecond short of kSoundTailWait the writer must still be waiting; the last
      // millisecond finishes it with no new sound.
      processing.advance(MovieFileRecorder::kSoundTailWait - std::chrono::milliseconds(1));
      EXPECT_FALSE(w.finishCalled);
      processing.advance(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(w.videoFinished && w.audioFinished && w.finishCalled);
    // 1090 is within the picture's time but arrives after the writer finished, so it is not
    // counted.
    recorder.writeAudio(sound(1090 * kMs));  // after the writer finished: left out
    EXPECT_EQ(w.appendedAudio.size(), c.soundInTheMovie);
    w.runCompletion();  // the writer goes with its completion
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].kind, RecordingEnd::Kind::finished);
    processing.runUntilIdle();
    processing.runUntilIdle();
  }
}

// Destroying the recorder after the writer created its file removes that file and reports no
// failure.
TEST_F(MovieFileRecorderTest, ARecorderGoneDuringTheSetupLeavesNoFile) {
  auto gone = std::make_unique<MovieFileRecorder>(processing, setup, writers);
  gone->arm(file, {[this](std::string d) { failures.push_back(std::move(d)); },
                   [this](RecordingEnd e) { ends.push_back(std::move(e)); }, [this] { return fps; }});
  processing.runUntilIdle();
  auto f = uniformImage(640, 480, 1, 2, 3);
  gone->writeVideoFrame(f, 640, 480, 1);
  setup.runUntilIdle();  // the writer is made and creates the file
  { std::ofstream{file}; }
  gone.reset();
  // Drains what setup handed back after the recorder was destroyed.
  processing.runUntilIdle();
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(failures.empty());
}

TEST(MovieFileRecorderSettings, BitRateAndAWholeFrameRate) {
  struct Case {
    int w, h;
    double fps;
    std::int64_t bits;
    int rate;
  } cases[] = {{1920, 1080, 30, 12441600, 30},  {1280, 720, 29.97, 5529600, 29}, {3840, 2160, 24, 49766400, 24},
               {640, 480, std::nan(""), 1843200, 30}, {640, 480, 1e300, 1843200, 240}, {640, 480, 0.5, 1843200, 1}};
  for (const Case& c : cases) {
    const MovieVideoSettings s = MovieFileRecorder::videoSettings(c.w, c.h, c.fps);
    EXPECT_EQ(s.averageBitRate, c.bits) << c.w;
    EXPECT_EQ(s.expectedFrameRate, c.rate) << c.fps;
  }
}

}  // namespace
}  // namespace cw::test
