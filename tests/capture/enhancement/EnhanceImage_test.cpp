// The enhance_image harness end to end: a PNG in, the real chain's picture out, the named
// values over the preset's; bad arguments and files end with 1.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/capture/enhancement/VideoProcessor.h"
#include "tests/capture/detail/ReferenceEnhancement.h"
#include "tests/fakes/PngFiles.h"
#include "tests/fakes/TestImages.h"

namespace cw::test {
namespace {

namespace fs = std::filesystem;

// Runs the harness with `args` and returns its exit status; killed (-1) after 30 s.
int runEnhanceImage(const std::vector<std::string>& args) {
  // argv[0] is the harness path given by the build, followed by the test's arguments.
  std::vector<std::string> argv{CW_ENHANCE_IMAGE_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t pid = ::fork();
  // In the child, the strings are still owned by argv, so their data() pointers stay valid for
  // execv. _exit(127) reports a failed exec without running the parent's exit handlers.
  if (pid == 0) {
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    ::execv(raw[0], raw.data());
    ::_exit(127);
  }
  if (pid < 0) return -1;
  // Polls every 5 ms with WNOHANG until the child exits. After 30 s the child is killed and then
  // reaped, so no zombie is left, and -1 is returned.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A child ended by a signal also gives -1, which no normal exit status (0 to 255) can equal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class EnhanceImage : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory name includes the process id, so test processes running in parallel do not
    // share files.
    dir_ = fs::temp_directory_path() / ("cw-enhance-image-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    picture_ = randomImage(37, 23, 41);
    // Opaque, as a camera frame is: the neutral case then reads back the same bytes.
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 37; ++x) picture_->mutableRow(y)[4 * x + 3] = 255;
    ASSERT_TRUE(writePng(in(), *picture_));
  }
  void TearDown() override { fs::remove_all(dir_); }

  [[nodiscard]] std::string in() const { return (dir_ / "in.png").string(); }
  [[nodiscard]] std::string out() const { return (dir_ / "out.png").string(); }

  fs::path dir_;
  std::shared_ptr<PixelBuffer> picture_;
};

TEST_F(EnhanceImage, WritesTheChainsPictureWithTheNamedValuesOverThePresets) {
  // Each case pairs arguments with the snapshot the harness should apply. --preset loads that
  // preset's values, and named values given with it override them: studio with contrast 1.3,
  // vignette 0.5 and smoothing 0. A temperature of nan with preset none still ends at the neutral
  // snapshot.
  const struct {
    std::vector<std::string> args;
    VideoProcessor::Snapshot snapshot;
  } cases[] = {
      {{}, VideoProcessor::Snapshot{}},
      {{"--preset", "studio"}, snapshotOf(0.15f, 1.1f, 1.15f, 0.1f, 0.4f, 0.25f, 0)},
      {{"--preset", "natural"}, snapshotOf(0.05f, 1.03f, 1.05f, 0.02f, 0.25f, 0.1f, 0)},
      {{"--preset", "studio", "--contrast", "1.3", "--vignette", "0.5", "--smoothing", "0"},
       snapshotOf(0.15f, 1.3f, 1.15f, 0.1f, 0, 0.25f, 0.5f)},
      {{"--brightness", "-0.2", "--saturation", "0", "--temperature", "0.4", "--sharpening", "1"},
       snapshotOf(-0.2f, 1, 0, 0.4f, 0, 1, 0)},
      {{"--preset", "none", "--temperature", "nan"}, VideoProcessor::Snapshot{}},
  };
  // The expected picture comes from the same fast processor, not the reference, so the match must
  // be exact.
  VideoProcessor processor(1);
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    std::vector<std::string> args = c.args;
    args.push_back(in());
    args.push_back(out());
    ASSERT_EQ(runEnhanceImage(args), 0);
    const auto written = readPng(out());
    ASSERT_NE(written, nullptr);
    EXPECT_TRUE(samePixels(*written, *processor.process(picture_, c.snapshot)));
    // Removing the output means the next case can only read its own file.
    fs::remove(out());
  }
}

TEST_F(EnhanceImage, BadArgumentsAndFilesEndWithOne) {
  // All exit 1: a missing output path, an extra path, the Custom preset, an unknown flag, a
  // non-numeric value, a flag without its value, a missing input and an output folder that does
  // not exist.
  const std::vector<std::vector<std::string>> cases = {
      {in()},
      {in(), out(), out()},
      {"--preset", "custom", in(), out()},
      {"--warmth", "0.2", in(), out()},
      {"--contrast", "much", in(), out()},
      {in(), out(), "--vignette"},
      {(dir_ / "missing.png").string(), out()},
      {in(), (dir_ / "no-such-folder" / "out.png").string()},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.front());
    EXPECT_EQ(runEnhanceImage(args), 1);
  }
  // None of the failing cases leaves an output file behind.
  EXPECT_FALSE(fs::exists(out()));
}

}  // namespace
}  // namespace cw::test
