// record_clip end to end: the real recording path from the synthetic camera and a WAV (or a
// private PulseAudio daemon's) microphone into a movie that ffprobe, ffmpeg and GStreamer read
// back, ended by its length, by SIGTERM through the quit path, and by a disk that fills; and
// the recordings it refuses or keeps apart: a private folder that is not the user's own, two
// copies starting in one second, a stop before a second camera frame.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "tests/fakes/AudioFixtures.h"
#include "tests/fakes/MovieReaders.h"
#include "tests/fakes/PulseAudioDaemon.h"
#include "tests/fakes/ScratchFolder.h"
#include "tests/fakes/TmpfsMount.h"
#include "tests/fakes/ToolOutput.h"

namespace cw::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class RecordClip : public ::testing::Test {
 protected:
  ScratchFolder scratch{"cw-record-clip"};
  fs::path out = scratch.path() / "clips";
  fs::path cache = scratch.path() / "cache";
  AudioFixtures audio;

  // The speech at 48 kHz, as a microphone gives it.
  std::string microphone() {
    const std::string speech = audio.speak("speech", "Good morning, this is a recording test.");
    const std::string mic = audio.path("mic.wav");
    audio.sox({speech, "-r", "48000", "-c", "1", "-e", "floating-point", "-b", "32", mic});
    return mic;
  }
  fs::path privateFolder() const { return cache / "cuewright" / "recordings"; }
  // The command line of one run; `prefix` runs before the program (timeout for the signal).
  std::vector<std::string> command(std::vector<std::string> prefix, const std::vector<std::string>& args,
                                   const std::string& camera = "synthetic") const {
    std::vector<std::string> argv = std::move(prefix);
    argv.push_back("env");
    argv.push_back("CUEWRIGHT_CAMERA=" + camera);
    argv.push_back("HOME=" + scratch.path().string());
    argv.push_back("XDG_CACHE_HOME=" + cache.string());
    argv.push_back(CW_RECORD_CLIP_PATH);
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  }
  ToolResult run(std::vector<std::string> prefix, const std::vector<std::string>& args,
                 const std::string& camera = "synthetic") {
    return runTool(command(std::move(prefix), args, camera), 90);
  }
  static json probe(const fs::path& file) {
    json info = probeMovie(file);
    EXPECT_TRUE(info.is_object()) << "ffprobe cannot read " << file;
    return info;
  }
  static const json* stream(const json& info, const std::string& type) { return movieStream(info, type); }
  static std::vector<fs::path> entries(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) out.push_back(e.path());
    return out;
  }
};

TEST_F(RecordClip, ASyntheticCameraAndAWavMicrophoneGiveAMovieInTheSaveFolder) {
  const ToolResult r = run({}, {"--seconds", "2", "--out", out, "--quality", "720p", "--audio", microphone()});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const json line = json::parse(r.out, nullptr, false);
  ASSERT_TRUE(line.is_object()) << r.out;
  ASSERT_TRUE(line["saved"].is_string()) << r.out;
  const fs::path saved = line["saved"].get<std::string>();
  EXPECT_EQ(saved.parent_path(), out);
  EXPECT_EQ(saved.filename().string().rfind("cuewright_", 0), 0u);
  EXPECT_TRUE(fs::is_empty(cache / "cuewright" / "recordings")) << "moved out of the private folder";

  const json info = probe(saved);
  EXPECT_EQ(info["format"].value("format_name", "").rfind("mov", 0), 0u);
  const json* video = stream(info, "video");
  const json* sound = stream(info, "audio");
  ASSERT_TRUE(video && sound) << info.dump();
  EXPECT_EQ((*video)["codec_name"], "h264");
  EXPECT_EQ((*video)["width"], 1280) << "the camera's size for the 720p quality";
  EXPECT_EQ((*video)["height"], 720);
  EXPECT_EQ((*sound)["codec_name"], "aac");
  EXPECT_EQ((*sound)["sample_rate"], "44100");
  EXPECT_EQ((*sound)["channels"], 1);
  const double seconds = std::stod(info["format"].value("duration", std::string("0")));
  EXPECT_GT(seconds, 1.2);
  EXPECT_LT(seconds, 2.5);
  EXPECT_EQ(decodingErrors(saved), "");
}

TEST_F(RecordClip, WithAPulseAudioMicrophoneTheSoundStartsAndEndsWithThePicture) {
  if (!PulseAudioDaemon::installed()) GTEST_SKIP() << "no PulseAudio daemon installed (package pulseaudio)";
  PulseAudioDaemon daemon((scratch.path() / "pulse").string());
  ASSERT_TRUE(daemon.start());
  const ToolResult r =
      run({"env", "PULSE_SERVER=" + daemon.server()}, {"--seconds", "3", "--out", out, "--quality", "480p"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const json line = json::parse(r.out, nullptr, false);
  ASSERT_TRUE(line.is_object() && line["saved"].is_string()) << r.out;
  const json info = probe(line["saved"].get<std::string>());
  const json* video = stream(info, "video");
  const json* sound = stream(info, "audio");
  ASSERT_TRUE(video && sound) << info.dump();
  auto seconds = [](const json& s, const char* key) { return std::stod(s.value(key, std::string("nan"))); };
  const double videoStart = seconds(*video, "start_time"), soundStart = seconds(*sound, "start_time");
  EXPECT_NEAR(soundStart, videoStart, 0.020) << info.dump();
  // The last picture lasts a frame (30 a second) past its start.
  EXPECT_NEAR(soundStart + seconds(*sound, "duration"), videoStart + seconds(*video, "duration"), 0.020 + 1.0 / 30)
      << info.dump();
}

TEST_F(RecordClip, SigtermWhileRecordingStopsAndSavesAFinishedMovie) {
  // SIGTERM after 3 s of a recording meant to last a minute, and another 10 ms later, which
  // joins the quit under way.
  std::string shell;
  for (const auto& a : command({}, {"--seconds", "60", "--out", out, "--quality", "480p"})) shell += "'" + a + "' ";
  const ToolResult r =
      runTool({"sh", "-c", shell + "& pid=$!; sleep 3; kill -TERM $pid; sleep 0.01; kill -TERM $pid; wait $pid"}, 90);
  const json line = json::parse(r.out, nullptr, false);
  ASSERT_TRUE(line.is_object()) << r.out << r.err;
  EXPECT_TRUE(line.value("quitBySignal", false));
  ASSERT_TRUE(line["saved"].is_string()) << r.out;
  const fs::path saved = line["saved"].get<std::string>();
  EXPECT_EQ(saved.parent_path(), out);
  const json info = probe(saved);
  const json* video = stream(info, "video");
  ASSERT_TRUE(video);
  EXPECT_EQ((*video)["width"], 640);
  EXPECT_GT(std::stod(info["format"].value("duration", std::string("0"))), 1.0);
  EXPECT_EQ(decodingErrors(saved), "") << "a finished file, its index written";
  EXPECT_TRUE(entries(privateFolder()).empty()) << "moved, nothing left behind";
}

TEST_F(RecordClip, AFullDiskStopsTheRecordingThenAndKeepsWhatWasWrittenPlayable) {
  // The private folder on a disk that fills after a few seconds: noise from the microphone
  // takes AAC's whole 16 kB a second, the synthetic picture little.
  TmpfsMount disk(cache, "size=128k,mode=0700");
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  const std::string noise = audio.path("noise.wav");
  audio.sox({"-R", "-n", "-r", "48000", "-c", "1", "-e", "floating-point", "-b", "32", noise, "synth", "60",
             "pinknoise"});
  const auto started = std::chrono::steady_clock::now();
  const ToolResult r = run({}, {"--seconds", "40", "--out", out, "--quality", "480p", "--audio", noise});
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const json line = json::parse(r.out, nullptr, false);
  ASSERT_TRUE(line.is_object()) << r.out << r.err;
  EXPECT_EQ(line["error"], "Could not write the movie: No space left on device") << r.out;
  EXPECT_LT(took, 30) << "stopped when the disk filled, not at the end of its 40 s";
  ASSERT_TRUE(line["saved"].is_string()) << r.out;
  const fs::path saved = line["saved"].get<std::string>();
  EXPECT_EQ(saved.parent_path(), out);
  EXPECT_TRUE(entries(privateFolder()).empty()) << "no dead file left in the private folder";

  const json info = probe(saved);
  EXPECT_EQ(info["format"]["tags"].value("major_brand", ""), "qt  ") << "still a QuickTime movie";
  const json* video = stream(info, "video");
  ASSERT_TRUE(video && stream(info, "audio")) << info.dump();
  EXPECT_EQ((*video)["width"], 640);
  EXPECT_GT(std::stod(info["format"].value("duration", std::string("0"))), 1.5);
  EXPECT_EQ(decodingErrors(saved), "");
  if (!haveGStreamer()) GTEST_SKIP() << "GStreamer's tools, qtdemux or its FFmpeg decoders are not installed";
  EXPECT_EQ(gstreamerPlays(saved), "");
  const auto pictures = gstreamerVideoFrames(saved, 640, 480);
  ASSERT_TRUE(pictures);
  EXPECT_EQ(std::to_string(*pictures), (*video).value("nb_read_frames", std::string()));
}

TEST_F(RecordClip, APrivateFolderLinkedToASharedFolderIsRefusedWithItsReason) {
  const fs::path shared = scratch.path() / "shared";
  fs::create_directories(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  fs::create_directories(privateFolder().parent_path());
  fs::create_directory_symlink(shared, privateFolder());
  const ToolResult r = run({}, {"--seconds", "1", "--out", out});
  EXPECT_EQ(r.status, 1);
  const json line = json::parse(r.out, nullptr, false);
  ASSERT_TRUE(line.is_object()) << r.out << r.err;
  EXPECT_TRUE(line["saved"].is_null());
  const std::string error = line.value("error", "");
  EXPECT_EQ(error, "Cannot record: " + privateFolder().string() + " is a link, not a folder of its own");
  EXPECT_TRUE(entries(shared).empty()) << "nothing written where others could reach it";
}

TEST_F(RecordClip, TwoCopiesStartingInTheSameSecondKeepBothMovies) {
  // Both start just after a second begins, so both name their file in that second; each records
  // long enough for a camera that starts slowly on a loaded machine.
  const auto now = std::chrono::system_clock::now();
  std::this_thread::sleep_until(std::chrono::ceil<std::chrono::seconds>(now) + std::chrono::milliseconds(50));
  auto second = std::async(std::launch::async, [&] { return run({}, {"--seconds", "3", "--out", out}); });
  const ToolResult first = run({}, {"--seconds", "3", "--out", out});
  const ToolResult other = second.get();
  std::set<std::string> saved;
  for (const ToolResult* r : {&first, &other}) {
    const json line = json::parse(r->out, nullptr, false);
    ASSERT_TRUE(line.is_object()) << r->out << r->err;
    ASSERT_TRUE(line["saved"].is_string()) << r->out;
    EXPECT_TRUE(line["error"].is_null()) << r->out;
    saved.insert(line["saved"].get<std::string>());
  }
  EXPECT_EQ(saved.size(), 2u);
  for (const auto& f : saved) EXPECT_NE(stream(probe(f), "video"), nullptr) << f;
}

TEST_F(RecordClip, AStopBeforeTheSecondCameraFrameSavesNothingAndSaysNothing) {
  // One frame a second and a recording of 0.6 s: the frame that sets the writer up comes, the
  // next does not.
  const ToolResult r = run({}, {"--seconds", "0.6", "--out", out}, "synthetic:Slow=640x480@1-1");
  EXPECT_EQ(r.status, 1);
  const json line = json::parse(r.out, nullptr, false);
  ASSERT_TRUE(line.is_object()) << r.out << r.err;
  EXPECT_TRUE(line["saved"].is_null()) << r.out;
  EXPECT_TRUE(line["error"].is_null()) << r.out;
  EXPECT_TRUE(entries(out).empty());
  EXPECT_TRUE(entries(privateFolder()).empty());
}

}  // namespace
}  // namespace cw::test
