// The detector listening through PulseAudioInput to a private daemon's null source; skipped
// when the daemon is not installed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/handsfree/VoiceActivityDetector.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/VirtualScheduler.h"
#include "platform/media/PulseAudioInput.h"
#include "tests/fakes/AudioFixtures.h"
#include "tests/fakes/PulseAudioDaemon.h"

namespace cw::test {
namespace {

// A server path that does not exist leaves the input without a format, so startListening gives up:
// once the main queue drains, isListening is still false and the failure is logged.
TEST(VoiceActivityDetectorPulseAudio, WithoutAServerTheDetectorStaysOff) {
  ScopedLogCapture logs;
  PulseAudioInput input({.server = "unix:/nonexistent/cuewright/native", .applicationName = "cuewright", .timeoutSeconds = 2});
  VirtualScheduler main;
  VoiceActivityDetector vad(input, main);
  vad.startListening();
  main.runUntilIdle();
  EXPECT_FALSE(vad.isListening().get());
  EXPECT_TRUE(logs.sink().contains("Could not determine input format for VAD tap"));
}

TEST(VoiceActivityDetectorPulseAudio, ListensToTheChosenSourceAndFallsBackToTheDefault) {
  // The test needs a real PulseAudio server, so it is skipped rather than failed where the daemon
  // is not installed.
  if (!PulseAudioDaemon::installed()) GTEST_SKIP() << "no PulseAudio daemon installed (package pulseaudio)";
  ScopedLogCapture logs;
  AudioFixtures scratch;
  PulseAudioDaemon daemon(scratch.path("pulse"));
  ASSERT_TRUE(daemon.start());
  PulseAudioInput input({.server = daemon.server(), .applicationName = "cuewright-test", .timeoutSeconds = 5});
  VirtualScheduler main;
  VoiceActivityDetector vad(input, main);
  std::atomic<int> buffers{0};
  // The callback runs on the audio thread, hence an atomic counter that the test thread polls
  // below.
  vad.setOnAudioBuffer([&](const AudioBuffer&, double) { ++buffers; });

  // The preferred UID is handed to the input at start, and the log line confirms the daemon's
  // microphone was chosen.
  vad.setPreferredDeviceUID(PulseAudioDaemon::kMicrophone);
  vad.startListening();
  main.runUntilIdle();
  ASSERT_TRUE(vad.isListening().get());
  EXPECT_TRUE(logs.sink().contains("VAD input device set to: cwmic"));
  EXPECT_TRUE(logs.sink().contains("VAD listening started \u2014 calibrating noise floor (format: 44100.000000 Hz, 1 ch)"));
  // Buffers come in real time, so this polls for up to five seconds; twelve buffers are more than
  // the ten that calibration takes.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (buffers < 12 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GE(buffers.load(), 12);
  EXPECT_FALSE(vad.isCalibrating()) << "ten buffers of the null source's silence calibrate";
  // The null source delivers silence, whose calibrated floor is raised to the 0.0003 minimum.
  EXPECT_FLOAT_EQ(vad.noiseFloor(), 0.0003f);
  vad.stopListening();

  // An unknown UID is logged as unresolved, yet listening still starts on the default source.
  vad.setPreferredDeviceUID("unplugged-mic");
  vad.startListening();
  main.runUntilIdle();
  EXPECT_TRUE(vad.isListening().get());
  EXPECT_TRUE(logs.sink().contains("Could not resolve audio device for UID: unplugged-mic"));
  vad.stopListening();
}

}  // namespace
}  // namespace cw::test
