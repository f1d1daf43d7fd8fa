// The tracker on transcripts recorded from PocketSphinx (speech_replay --transcripts) while
// espeak-ng (en-us+f2, 150 words a minute) read the script below with pink noise: each
// fixture line is one partial result with its audio time and the detector's speaking state.
// Only the last six words of each transcript are kept; matching looks at four at most.
//   in_order:   lines 1-3, starting at 1.0, 4.26 and 7.58 s
//   off_script: line 1 at 1.0 s, then three news sentences from 4.26 s
//   jump_back:  lines 1-4 from 1.0 s, then lines 2 and 3 again from 14.62 and 17.95 s
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/handsfree/SpeechTracker.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/VirtualScheduler.h"
#include "tests/fakes/FakePermissionProvider.h"
#include "tests/fakes/FakeSpeechRecognizer.h"
#include "tests/handsfree/detail/ShowScript.h"

namespace cw::test {
namespace {


struct Result {
  double time;
  bool speaking;
  std::string transcript;
};

struct Step {
  double time;
  long index;
  TrackingStatus status;
};

std::vector<Result> fixture(const std::string& name) {
  const auto path = std::filesystem::path(__FILE__).parent_path() / "fixtures" / "speech" / (name + ".jsonl");
  std::vector<Result> results;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const auto j = nlohmann::json::parse(line);
    results.push_back({j.at("time").get<double>(), j.at("speaking").get<bool>(), j.at("transcript").get<std::string>()});
  }
  return results;
}

// Plays the results into a tracking session at their audio times; one step per result.
std::vector<Step> replay(const std::vector<Result>& results) {
  ScopedLogCapture logs;
  VirtualScheduler main;
  auto recognizer = std::make_shared<FakeSpeechRecognizer>();
  FakePermissionProvider permissions;
  SpeechTracker tracker(recognizer, permissions, main);
  tracker.loadScript(kScript);
  tracker.start();
  const MonoTime origin = main.now();
  std::vector<Step> steps;
  for (const Result& r : results) {
    main.advanceTo(origin + durationFromSeconds(r.time));
    tracker.setVadIsSpeaking(r.speaking);
    recognizer->lastTask().partial(r.transcript);
    main.runUntilIdle();
    steps.push_back({r.time, tracker.confirmedWordIndex().get(), tracker.status().get()});
  }
  return steps;
}

long lineOf(const SpeechTracker& t, long index) { return t.scriptWords()[std::size_t(index)].lineIndex; }

class SpeechTrackerRecordedTest : public ::testing::Test {
 protected:
  void SetUp() override { words_.loadScript(kScript); }
  [[nodiscard]] long lineOf(long index) const { return test::lineOf(words_, index); }

  ScopedLogCapture logs_;
  VirtualScheduler main_;
  FakePermissionProvider permissions_;
  SpeechTracker words_{nullptr, permissions_, main_};  // for the script's words and lines only
};

TEST_F(SpeechTrackerRecordedTest, InOrderReadingAdvancesToTheEndOfWhatWasRead) {
  const std::vector<Result> results = fixture("in_order");
  ASSERT_GT(results.size(), 50u);
  const std::vector<Step> steps = replay(results);
  const double lineStarts[] = {1.0, 4.26, 7.58};
  long previous = 0;
  for (const Step& s : steps) {
    EXPECT_GE(s.index, previous) << "reading on never moves back, at " << s.time;
    previous = s.index;
    long reading = 0;
    for (long l = 0; l < 3; ++l)
      if (lineStarts[l] <= s.time) reading = l;
    EXPECT_LE(lineOf(s.index), reading + 1) << "at " << s.time;
  }
  // 30 words read (0-29): the last confirmed is on the last line read.
  EXPECT_GE(steps.back().index, 25);
  EXPECT_EQ(lineOf(steps.back().index), 2);
}

TEST_F(SpeechTrackerRecordedTest, OffScriptSpeechMostlyHolds) {
  const std::vector<Result> results = fixture("off_script");
  const std::vector<Step> steps = replay(results);
  constexpr double kOffScriptFrom = 4.26;
  long atSwitch = 0, moves = 0, last = -1, holding = 0, offScriptResults = 0;
  for (const Step& s : steps) {
    if (s.time < kOffScriptFrom) {
      atSwitch = s.index;
      last = s.index;
      continue;
    }
    ++offScriptResults;
    holding += s.status == TrackingStatus::reAnchoring || s.status == TrackingStatus::offScript;
    if (s.index != last) {
      ++moves;
      EXPECT_LE(s.index - last, 12) << "one result moves at most 12 words, at " << s.time;
    }
    last = s.index;
  }
  EXPECT_EQ(lineOf(atSwitch), 0) << "the first line read stays on the first line";
  ASSERT_GT(offScriptResults, 100);
  // About eighteen seconds of news: words such as "the", "and", "that" still line up with the
  // script now and then, three of four in order, and move the position on.
  EXPECT_GE(double(holding) / double(offScriptResults), 0.95);
  EXPECT_LE(moves, 2);
}

TEST_F(SpeechTrackerRecordedTest, ReadingAgainJumpsBackOnceTheMissesLastSixSeconds) {
  const std::vector<Result> results = fixture("jump_back");
  const std::vector<Step> steps = replay(results);
  constexpr double kRereadFrom = 14.62;
  long furthest = 0;
  std::optional<Step> jump;
  std::optional<double> missesSince;  // the streak: misses since the last move
  long last = 0;
  for (const Step& s : steps) {
    if (s.time >= kRereadFrom && s.index < furthest) {
      jump = s;
      break;
    }
    if (s.time < kRereadFrom) furthest = std::max(furthest, s.index);
    if (s.index != last) missesSince.reset();
    else if (!missesSince && s.status != TrackingStatus::tracking) missesSince = s.time;
    last = s.index;
  }
  EXPECT_EQ(lineOf(furthest), 3) << "the first reading got to line 4";
  ASSERT_TRUE(jump) << "no backward re-anchor";
  ASSERT_TRUE(missesSince);
  EXPECT_GT(jump->time - *missesSince, 6.0) << "a jump back waits for six seconds of misses";
  EXPECT_EQ(jump->status, TrackingStatus::tracking);
  EXPECT_GE(lineOf(jump->index), 1);
  EXPECT_LE(lineOf(jump->index), 2);
  EXPECT_LE(lineOf(steps.back().index), 2) << "and follows the lines read again";
}

}  // namespace
}  // namespace cw::test
