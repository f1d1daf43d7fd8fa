// PulseAudioInput without a server, and against a private PulseAudio daemon started for the
// test (tests/fakes/PulseAudioDaemon.h), whose null output's monitor records what paplay
// plays into it. Those tests are skipped when the daemon is not installed.
#include "platform/media/PulseAudioInput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/Log.h"
#include "tests/fakes/AudioFixtures.h"
#include "tests/fakes/PulseAudioDaemon.h"

namespace cw::test {
namespace {

constexpr const char* kOutput = PulseAudioDaemon::kOutput;
constexpr const char* kMonitor = PulseAudioDaemon::kMonitor;
constexpr const char* kMicrophone = PulseAudioDaemon::kMicrophone;

// Buffers seen on the PulseAudio thread.
class Capture {
 public:
  AudioInput::BufferHandler handler() {
    return [this](const AudioBuffer& b) {
      std::lock_guard lock(mutex_);
      const double arrival = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
      Seen s{b.frameCount, b.channelCount, b.sampleRate, b.audioTime, 0, arrival};
      double sum = 0;
      if (b.hasSamples())
        for (std::size_t f = 0; f < b.frameCount; ++f) sum += double(b.sample(f, 0)) * b.sample(f, 0);
      s.level = b.frameCount ? std::sqrt(sum / double(b.frameCount)) : 0;
      seen_.push_back(s);
    };
  }
  struct Seen {
    std::size_t frames;
    unsigned channels;
    double rate;
    double time;
    double level;
    double arrival;  // monotonic seconds when the handler ran
  };
  std::vector<Seen> seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  bool waitFor(std::size_t count, std::chrono::seconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (seen().size() >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Seen> seen_;
};

TEST(PulseAudioInputWithoutServer, FailsCleanlyWithTheReasonLogged) {
  ScopedLogCapture logs;
  PulseAudioInput input({.server = "unix:/nonexistent/cuewright/native", .applicationName = "cuewright", .timeoutSeconds = 2});
  Capture capture;
  const AudioInputStart r = input.start("", capture.handler());
  EXPECT_FALSE(r.started());
  EXPECT_FALSE(r.format);
  EXPECT_FALSE(r.error.empty());
  EXPECT_TRUE(logs.sink().contains("PulseAudio connection failed: " + r.error));
  EXPECT_TRUE(input.devices().empty());
  input.stop();
  EXPECT_TRUE(capture.seen().empty());
}

class PulseAudioInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PulseAudioDaemon::installed()) GTEST_SKIP() << "no PulseAudio daemon installed (package pulseaudio)";
    ASSERT_TRUE(daemon_.start()) << "the daemon did not come up";
    input_ = std::make_unique<PulseAudioInput>(
        PulseAudioInput::Options{.server = daemon_.server(), .applicationName = "cuewright-test", .timeoutSeconds = 5});
  }
  void TearDown() override {
    input_.reset();
    daemon_.stop();
  }

  ScopedLogCapture logs_;
  AudioFixtures audio_;
  PulseAudioDaemon daemon_{audio_.path("pulse")};
  std::unique_ptr<PulseAudioInput> input_;
};

TEST_F(PulseAudioInputTest, ListsTheMicrophonesButNotTheMonitors) {
  const std::vector<AudioDevice> devices = input_->devices();
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].id, kMicrophone);
  EXPECT_FALSE(devices[0].name.empty());
}

TEST_F(PulseAudioInputTest, DeviceChoiceAndFormat) {
  struct Case {
    const char* preferred;
    AudioDeviceChoice choice;
  };
  for (Case c : {Case{"", AudioDeviceChoice::current}, Case{kMonitor, AudioDeviceChoice::preferred},
                 Case{kMicrophone, AudioDeviceChoice::preferred}, Case{"no-such-source", AudioDeviceChoice::notFound}}) {
    SCOPED_TRACE(c.preferred);
    Capture capture;
    const AudioInputStart r = input_->start(c.preferred, capture.handler());
    ASSERT_TRUE(r.started()) << r.error;
    EXPECT_EQ(r.device, c.choice);
    if (std::string(c.preferred) == kMicrophone) {
      EXPECT_EQ(*r.format, (AudioFormat{44100, 1}));
    } else if (std::string(c.preferred) == kMonitor) {
      EXPECT_EQ(*r.format, (AudioFormat{48000, 2}));
    }
    ASSERT_TRUE(capture.waitFor(4, std::chrono::seconds(5)));
    input_->stop();
    const auto seen = capture.seen();
    for (std::size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].frames, AudioInput::kFramesPerBuffer);
      EXPECT_EQ(seen[i].channels, r.format->channelCount);
      EXPECT_EQ(seen[i].rate, r.format->sampleRate);
      // Stamped when captured: its last frame before it arrived, and no earlier than a
      // source's largest latency (2 s) before; the first ones come in a burst. Each follows
      // the one before by its length, but for a fresh anchor: a busy server's timing answers
      // part from the count by up to 8 ms (seen with twelve runs beside eight busy loops), and
      // so may the stamp from the arrival (a sanitizer run on every core: 0.5 ms was crossed).
      const double length = 1024.0 / r.format->sampleRate;
      EXPECT_LE(seen[i].time + length, seen[i].arrival + 0.008) << "buffer " << i;
      EXPECT_GT(seen[i].time, seen[i].arrival - 2.5) << "buffer " << i;
      if (i > 0) {
        EXPECT_NEAR(seen[i].time - seen[i - 1].time, length, 0.012) << "buffer " << i;
      }
    }
    // Stopped: the handler has run for the last time.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(capture.seen().size(), seen.size());
  }
}

TEST_F(PulseAudioInputTest, RecordsWhatIsPlayedIntoTheOutput) {
  const std::string tone = audio_.path("tone.wav");
  audio_.sox({"-n", "-r", "48000", "-c", "2", "-b", "16", tone, "synth", "1.5", "sine", "440", "vol", "0.5"});
  Capture capture;
  const AudioInputStart r = input_->start(kMonitor, capture.handler());
  ASSERT_TRUE(r.started()) << r.error;
  AudioFixtures::run({"paplay", "--server=" + daemon_.server(), "--device=" + std::string(kOutput), tone});
  input_->stop();
  double loudest = 0;
  for (const auto& s : capture.seen()) loudest = std::max(loudest, s.level);
  // A sine of amplitude 0.5 has an RMS of 0.35.
  EXPECT_NEAR(loudest, 0.5 / std::sqrt(2.0), 0.05);
}

}  // namespace
}  // namespace cw::test
