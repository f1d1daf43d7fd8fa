// PulseAudioInput: AudioInput over PulseAudio. Records 32-bit float samples from a source
// at the source's own rate and channel count, and hands them on in buffers of exactly
// kFramesPerBuffer frames on the PulseAudio thread. Device ids are source names; the list
// leaves out the monitors of outputs, though start() takes any source name. A preferred
// source that does not exist, or cannot be recorded, falls back to the server's default
// source. A buffer's audio time is when its first frame was captured, on the monotonic clock
// (seconds, the clock of hostTimeNow()), from the server's timing of the stream, asked at
// every read: where its source was when the server last answered, the source's own latency
// included, and the frame count from there. The first frames wait for the server's first
// answer (kMaxFramesUntimedSeconds at most; then the arrival less what is queued). Times
// follow the frame count while it stays within kReanchorSeconds of the captured time, and are
// anchored afresh when it does not: after a stall the buffers carry the later time (the
// frames before it filled up with silence), never a shifted one. A hole the server reports
// is silence.
//
// Without a server (none running, or none reachable within the time-out) start() fails
// with no format and the server's reason in `error`, logged under "AudioInput".
//
//   PulseAudioInput input;
//   AudioInputStart r = input.start("alsa_input.usb-mic", handler);
//   if (r.device == AudioDeviceChoice::notFound) ...   // recording the default source
//   input.stop();
#pragma once

#include <memory>
#include <string>

#include "platform/media/AudioInput.h"

namespace cw {

class PulseAudioInput final : public AudioInput {
 public:
  struct Options {
    std::string server;                 // empty: the default ($PULSE_SERVER, then the user's daemon)
    std::string applicationName = "cuewright";
    std::string streamName = "Voice detection";  // what the mixer shows
    double timeoutSeconds = 5.0;        // for connecting and for each question to the server
  };

  // Parting of the frame count from the captured time that anchors the times afresh.
  static constexpr double kReanchorSeconds = 0.004;
  // A later captured time than the count by more than this is a stall: silence completes the
  // buffer before it. Smaller partings are jitter of the server's timing.
  static constexpr double kStallSeconds = 0.020;
  // Frames wait this long for the server's first timing answer before the arrival time is
  // taken instead.
  static constexpr double kMaxFramesUntimedSeconds = 2.0;

  explicit PulseAudioInput(Options options);
  PulseAudioInput() : PulseAudioInput(Options{}) {}
  // Main thread; blocks until recording has stopped.
  ~PulseAudioInput() override;
  PulseAudioInput(const PulseAudioInput&) = delete;
  PulseAudioInput& operator=(const PulseAudioInput&) = delete;

  // Main thread; blocks while the server is asked (at most a few time-outs).
  AudioInputStart start(const std::string& preferredDeviceId, BufferHandler handler) override;
  // Main thread; blocks until the handler has returned for the last time.
  void stop() override;
  // Main thread; blocks while the server is asked. Empty without a server.
  [[nodiscard]] std::vector<AudioDevice> devices() const override;
  // True only when the server refuses this program (access denied); no server, or one that
  // answers, is no refusal. Any thread; blocks while the server is asked.
  [[nodiscard]] bool refusesAccess() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace cw
