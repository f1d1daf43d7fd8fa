// The microphones for recording through the capture session: PulseAudio sources (against a
// private daemon, skipped when PulseAudio is not installed) with the voice detector's ids, and
// the WAV-file microphone; both deliver buffers stamped with host time.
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

namespace cw::test {
namespace {

// Runs a session with only `mic` until `count` buffers reached the output (at most 10 s).
std::vector<AudioSampleBufferRef> record(const std::shared_ptr<MicrophoneDevice>& mic, std::size_t count) {
  VirtualScheduler processing;
  std::vector<AudioSampleBufferRef> got;
  auto audio = std::make_shared<AudioDataOutput>();
  audio->setSampleBufferDelegate([&](AudioSampleBufferRef b) { got.push_back(std::move(b)); }, processing);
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

void expectContiguous(const std::vector<AudioSampleBufferRef>& got, double rate, unsigned channels) {
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i]->sampleRate, rate);
    EXPECT_EQ(got[i]->channelCount, channels);
    EXPECT_EQ(got[i]->samples.size(), got[i]->frameCount * channels);
    if (i > 0) {
      EXPECT_NEAR(double(got[i]->hostTime - got[i - 1]->hostTime), double(got[i - 1]->frameCount) * 1e9 / rate, 1.0);
    }
  }
  ASSERT_FALSE(got.empty());
  EXPECT_NEAR(double(got.front()->hostTime), double(hostTimeNow()), 15e9) << "the monotonic clock of video frames";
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

  const auto got = record(found[0], 4);
  ASSERT_GE(got.size(), 4u);
  expectContiguous(got, 44100, 1);
  EXPECT_EQ(got[0]->frameCount, AudioInput::kFramesPerBuffer);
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
  expectContiguous(got, 16000, 1);
}

}  // namespace
}  // namespace cw::test
