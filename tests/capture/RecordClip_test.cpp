// record_clip end to end: the real recording path from the synthetic camera and a WAV
// microphone into a movie that ffprobe and ffmpeg read back, ended by its length and by
// SIGTERM through the quit path.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/fakes/AudioFixtures.h"
#include "tests/fakes/ScratchFolder.h"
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
  // `prefix` runs before the program (timeout for the signal).
  ToolResult run(std::vector<std::string> prefix, const std::vector<std::string>& args) {
    std::vector<std::string> argv = std::move(prefix);
    for (const char* v : {"env", "CUEWRIGHT_CAMERA=synthetic"}) argv.push_back(v);
    argv.push_back("HOME=" + scratch.path().string());
    argv.push_back("XDG_CACHE_HOME=" + cache.string());
    argv.push_back(CW_RECORD_CLIP_PATH);
    argv.insert(argv.end(), args.begin(), args.end());
    return runTool(argv, 90);
  }
  static json probe(const fs::path& file) {
    const ToolResult r = runTool({"ffprobe", "-v", "error", "-show_format", "-show_streams", "-of", "json", file});
    EXPECT_EQ(r.status, 0) << r.err;
    return json::parse(r.out, nullptr, false);
  }
  static const json* stream(const json& info, const std::string& type) {
    for (const auto& s : info["streams"])
      if (s.value("codec_type", "") == type) return &s;
    return nullptr;
  }
  // What ffmpeg reports decoding the whole file; empty when clean. The frames keep the camera's
  // own times (a loaded machine delivers them unevenly): no output rate or time base is forced
  // on them, where two close frames would fall on one tick.
  static std::string decodingErrors(const fs::path& file) {
    const ToolResult r = runTool({"ffmpeg", "-v", "error", "-i", file, "-fps_mode", "passthrough", "-enc_time_base", "-1", "-f", "null", "-"});
    return r.status == 0 ? r.err : "ffmpeg failed: " + r.err;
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

TEST_F(RecordClip, SigtermWhileRecordingStopsAndSavesAFinishedMovie) {
  // timeout sends SIGTERM after 3 s of a recording meant to last a minute.
  const ToolResult r = run({"timeout", "-s", "TERM", "3"}, {"--seconds", "60", "--out", out, "--quality", "480p"});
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
}

}  // namespace
}  // namespace cw::test
