// End to end: espeak-ng reads the first lines of a script, one line at a time so that each
// line's start is known; sox adds silence and pink noise; speech_replay runs the file through
// the detector, PocketSphinx, the tracker and the model on virtual time. One run, bounded by
// the length of the audio (about 13 s of it, decoded faster than real time).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/handsfree/SpeechScript.h"
#include "platform/media/WavFile.h"
#include "tests/fakes/AudioFixtures.h"
#include "tests/handsfree/detail/ShowScript.h"

namespace cw::test {
namespace {

constexpr int kSpokenLines = 3;
constexpr double kLead = 1.0, kGap = 0.3, kTail = 1.5;

struct Reading {
  std::string wav;
  std::vector<double> lineStarts;  // audio time at which each spoken line begins
};

struct Row {
  double time;
  std::string status;
  bool isSpeaking;
  long confirmedWordIndex;
  double scrollProportion;
};

class SpeechTrackingEndToEndTest : public ::testing::Test {
 protected:
  Reading read(const std::vector<std::string>& lines) {
    Reading r;
    std::vector<std::string> parts;
    const std::string lead = silence("lead", kLead), gap = silence("gap", kGap), tail = silence("tail", kTail);
    parts.push_back(lead);
    double t = kLead;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string spoken = audio_.speak("line" + std::to_string(i), lines[i], "en-us+f2", 150);
      r.lineStarts.push_back(t);
      t += readWavFile(spoken).file->duration() + kGap;
      parts.push_back(spoken);
      parts.push_back(gap);
    }
    parts.push_back(tail);
    const std::string body = audio_.path("body.wav");
    parts.push_back(body);
    audio_.sox(parts);
    const double total = readWavFile(body).file->duration();
    const std::string noise = audio_.pinkNoise("noise", total, 0.02, 22050);
    r.wav = audio_.path("reading.wav");
    audio_.sox({"-R", "-m", body, noise, "-e", "floating-point", "-b", "32", r.wav});
    return r;
  }

  std::string silence(const std::string& name, double seconds) {
    const std::string out = audio_.path(name + ".wav");
    audio_.sox({"-n", "-r", "22050", "-c", "1", "-b", "16", out, "trim", "0", std::to_string(seconds)});
    return out;
  }

  // Runs the harness; its stdout goes to a file, read back as rows.
  std::vector<Row> replay(const std::string& scriptPath, const std::string& wav, int& exitCode) {
    const std::string outPath = audio_.path("replay.jsonl");
    std::vector<std::string> argv{CW_SPEECH_REPLAY_PATH, "--script", scriptPath, "--audio", wav};
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(rc, 0) << "cannot run " << argv[0];
    int status = 0;
    ::waitpid(pid, &status, 0);
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;

    std::vector<Row> rows;
    std::ifstream in(outPath);
    for (std::string line; std::getline(in, line);) {
      const auto j = nlohmann::json::parse(line);
      rows.push_back({j.at("time").get<double>(), j.at("status").get<std::string>(), j.at("isSpeaking").get<bool>(),
                      j.at("confirmedWordIndex").get<long>(), j.at("scrollProportion").get<double>()});
    }
    return rows;
  }

  AudioFixtures audio_;
};

TEST_F(SpeechTrackingEndToEndTest, ReadingTheFirstLinesIsFollowedAndNeverOvertaken) {
  std::vector<std::string> lines;
  std::istringstream all(kScript);
  for (std::string line; std::getline(all, line);) lines.push_back(line);
  const Reading reading = read({lines.begin(), lines.begin() + kSpokenLines});
  const std::string scriptPath = audio_.path("script.txt");
  std::ofstream(scriptPath) << kScript;

  const SpeechScript script = SpeechScript::load(kScript);
  long spokenWords = 0;
  for (const ScriptWord& w : script.words) spokenWords += w.lineIndex < kSpokenLines;
  ASSERT_EQ(spokenWords, 30);

  int exitCode = -1;
  const std::vector<Row> rows = replay(scriptPath, reading.wav, exitCode);
  ASSERT_EQ(exitCode, 0);
  ASSERT_GE(rows.size(), 3u);

  std::ostringstream trace;
  for (const Row& r : rows)
    trace << r.time << " " << r.status << " speaking=" << r.isSpeaking << " word=" << r.confirmedWordIndex << "\n";
  SCOPED_TRACE(trace.str());

  // Listening first, then tracking.
  EXPECT_EQ(rows.front().status, "Listening\u2026");
  std::size_t firstTracking = 0;
  while (firstTracking < rows.size() && rows[firstTracking].status != "Tracking position") ++firstTracking;
  ASSERT_LT(firstTracking, rows.size()) << "never tracking";
  for (std::size_t i = 0; i < firstTracking; ++i) EXPECT_EQ(rows[i].status, "Listening\u2026");
  const std::set<std::string> shown{"Listening\u2026", "Tracking position", "Off-script \u2014 holding position",
                                    "Re-anchoring\u2026"};
  for (const Row& r : rows) EXPECT_TRUE(shown.count(r.status)) << r.status;

  // The detector hears the speech begin.
  std::size_t firstSpeech = 0;
  while (firstSpeech < rows.size() && !rows[firstSpeech].isSpeaking) ++firstSpeech;
  ASSERT_LT(firstSpeech, rows.size());
  EXPECT_NEAR(rows[firstSpeech].time, kLead, 0.15);

  // Past half of the spoken words, and never more than a line ahead of the line being read.
  long furthest = 0;
  for (const Row& r : rows) {
    furthest = std::max(furthest, r.confirmedWordIndex);
    ASSERT_GE(r.confirmedWordIndex, 0);
    ASSERT_LT(r.confirmedWordIndex, long(script.words.size()));
    long lineRead = 0;
    for (std::size_t l = 0; l < reading.lineStarts.size(); ++l)
      if (reading.lineStarts[l] <= r.time) lineRead = long(l);
    EXPECT_LE(script.words[std::size_t(r.confirmedWordIndex)].lineIndex, lineRead + 1) << "at " << r.time;
    EXPECT_GE(r.scrollProportion, 0.0);
    EXPECT_LE(r.scrollProportion, 1.0);
  }
  EXPECT_GT(furthest, spokenWords / 2);
  EXPECT_LE(script.words[std::size_t(furthest)].lineIndex, kSpokenLines);
  EXPECT_GT(rows.back().scrollProportion, 0.3);
}

}  // namespace
}  // namespace cw::test
