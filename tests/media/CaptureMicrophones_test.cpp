// The microphones for recording through the capture session: PulseAudio sources (against a
// private daemon, skipped when PulseAudio is not installed) with the voice detector's ids, and
// the WAV-file microphone; both deliver buffers stamped with the host time of their capture.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/foundation/Log.h"
#include "platform/foundation/VirtualScheduler.h"
#include "platform/media/MediaCaptureSession.h"
#include "platform/media/PulseAudioMicrophones.h"
#include "platform/media/WavFileMicrophones.h"
#include "tests/fakes/AudioFixtures.h"
#include "tests/fakes/PulseAudioDaemon.h"
#include "tests/fakes/ToolOutput.h"

namespace cw::test {
namespace {

struct Received {
  AudioSampleBufferRef buffer;
  HostTime seenAt;  // when the output's delegate had it
};

// Runs a session with only `mic` until `count` buffers reached the output (at most 10 s).
std::vector<Received> record(const std::shared_ptr<MicrophoneDevice>& mic, std::size_t count) {
  VirtualScheduler processing;
  std::vector<Received> got;
  auto audio = std::make_shared<AudioDataOutput>();
  audio->setSampleBufferDelegate([&](AudioSampleBufferRef b) { got.push_back({std::move(b), hostTimeNow()}); },
                                 processing);
  MediaCaptureSession session;
  session.addInput(CaptureDeviceInput::make(mic));
  session.addOutput(audio);
  session.startRunning();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (got.size() < count && std::chrono::steady_clock::now() < end) {
    processing.runUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  session.stopRunning();
  processing.runUntilIdle();
  return got;
}

// Each buffer carries the host time its first frame was captured: the whole buffer was there
// before it was handed on, and no earlier than a source's largest latency (2 s) before (the
// first ones come in a burst); one follows the other by its length.
void expectCapturedTimes(const std::vector<Received>& got, double rate, unsigned channels) {
  ASSERT_FALSE(got.empty());
  for (std::size_t i = 0; i < got.size(); ++i) {
    const AudioSampleBuffer& b = *got[i].buffer;
    EXPECT_EQ(b.sampleRate, rate);
    EXPECT_EQ(b.channelCount, channels);
    EXPECT_EQ(b.samples.size(), b.frameCount * channels);
    const double length = double(b.frameCount) * 1e9 / rate;
    EXPECT_LE(double(b.hostTime) + length, double(got[i].seenAt) + 2e6) << "buffer " << i << " ends after it came";
    EXPECT_GT(double(b.hostTime), double(got[i].seenAt) - 2.5e9) << "buffer " << i;
    if (i > 0) {
      const AudioSampleBuffer& before = *got[i - 1].buffer;
      EXPECT_NEAR(double(b.hostTime - before.hostTime), double(before.frameCount) * 1e9 / rate, 5e6) << "buffer " << i;
    }
  }
}

TEST(PulseAudioMicrophones, TheSourcesOfAPrivateDaemonWithTheVoiceDetectorsIds) {
  if (!PulseAudioDaemon::installed()) GTEST_SKIP() << "no PulseAudio daemon installed (package pulseaudio)";
  AudioFixtures files;
  PulseAudioDaemon daemon(files.path("pulse"));
  ASSERT_TRUE(daemon.start());
  const PulseAudioInput::Options options{.server = daemon.server(), .applicationName = "cuewright-test", .timeoutSeconds = 5};
  PulseAudioMicrophones mics(options);
  const auto found = mics.discoverMicrophones();
  const auto sources = PulseAudioInput(options).devices();
  ASSERT_EQ(found.size(), sources.size());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->uniqueID(), sources[0].id);
  EXPECT_EQ(found[0]->uniqueID(), PulseAudioDaemon::kMicrophone);
  EXPECT_EQ(found[0]->kind(), CaptureDeviceKind::microphone);
  EXPECT_EQ(mics.microphone(PulseAudioDaemon::kMicrophone), found[0]);
  EXPECT_EQ(mics.discoverMicrophones()[0], found[0]) << "the same object for the same source";
  EXPECT_TRUE(mics.probeAccess());

  const auto got = record(found[0], 8);
  ASSERT_GE(got.size(), 8u);
  expectCapturedTimes(got, 44100, 1);
  EXPECT_EQ(got[0].buffer->frameCount, AudioInput::kFramesPerBuffer);
}

TEST(PulseAudioMicrophones, TheMixerShowsTheStreamAsRecording) {
  if (!PulseAudioDaemon::installed()) GTEST_SKIP() << "no PulseAudio daemon installed (package pulseaudio)";
  AudioFixtures files;
  PulseAudioDaemon daemon(files.path("pulse"));
  ASSERT_TRUE(daemon.start());
  PulseAudioMicrophones mics({.server = daemon.server(), .applicationName = "cuewright-test", .timeoutSeconds = 5});
  const auto found = mics.discoverMicrophones();
  ASSERT_EQ(found.size(), 1u);
  std::unique_ptr<AudioInput> input = found[0]->openInput();
  ASSERT_TRUE(input->start(found[0]->uniqueID(), [](const AudioBuffer&) {}).started());
  const ToolResult listed = runTool({"pactl", "--server=" + daemon.server(), "list", "source-outputs"}, 20);
  input->stop();
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("media.name = \"Recording\""), std::string::npos) << listed.out;
  EXPECT_EQ(listed.out.find("Voice detection"), std::string::npos) << listed.out;
}

TEST(PulseAudioMicrophones, WithoutAServerNoneAndNoRefusal) {
  ScopedLogCapture log;
  PulseAudioMicrophones mics({.server = "unix:/nonexistent/cuewright/native", .applicationName = "cuewright", .timeoutSeconds = 2});
  EXPECT_TRUE(mics.discoverMicrophones().empty());
  EXPECT_TRUE(mics.probeAccess());
}

TEST(WavFileMicrophones, PlaysTheFileThroughTheSession) {
  AudioFixtures files;
  const std::string wav = files.path("tone.wav");
  files.sox({"-n", "-r", "16000", "-c", "1", "-b", "16", wav, "synth", "0.5", "sine", "440"});
  WavFileMicrophones mics(wav, {"wav-mic", "Test Microphone"});
  ASSERT_EQ(mics.discoverMicrophones().size(), 1u);
  auto mic = mics.microphone("wav-mic");
  ASSERT_NE(mic, nullptr);
  EXPECT_EQ(mic->localizedName(), "Test Microphone");
  EXPECT_EQ(mics.microphone("other"), nullptr);
  const auto got = record(mic, 3);
  ASSERT_GE(got.size(), 3u);
  expectCapturedTimes(got, 16000, 1);
}

}  // namespace
}  // namespace cw::test
