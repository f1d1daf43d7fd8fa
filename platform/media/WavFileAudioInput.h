// WavFileAudioInput: plays a WAV file through the AudioInput interface on a thread of its
// own, in buffers of AudioInput::kFramesPerBuffer frames (the last one may be shorter),
// stamped with the audio time of their first frame (origin + frames played / rate). Paced in
// real time, or as fast as the handler takes them, for tests on virtual time.
//
//   WavFileAudioInput input("speech.wav", {.pacing = WavFileAudioInput::Pacing::asFastAsPossible});
//   input.start("", handler);
//   input.waitUntilFinished();
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/media/AudioInput.h"

namespace cw {

class WavFileAudioInput final : public AudioInput {
 public:
  enum class Pacing { realTime, asFastAsPossible };
  struct Options {
    Pacing pacing = Pacing::asFastAsPossible;
    std::string deviceId = "wav";  // the one device's id; any other preferred id falls back to it
    double audioTimeOrigin = 0;    // seconds, the audio time of the first frame
    // Times on the host clock instead, as a microphone's: each buffer is taken to have been
    // captured just before it is handed on (the first frame one buffer before the start).
    bool hostClock = false;
  };

  explicit WavFileAudioInput(std::string path, Options options);
  explicit WavFileAudioInput(std::string path) : WavFileAudioInput(std::move(path), Options{}) {}
  ~WavFileAudioInput() override;
  WavFileAudioInput(const WavFileAudioInput&) = delete;
  WavFileAudioInput& operator=(const WavFileAudioInput&) = delete;

  // Main thread; blocks while the file is read. An unreadable file fails to start; a file
  // that is not a WAV file this reader knows has no format. Each start plays from the top.
  AudioInputStart start(const std::string& preferredDeviceId, BufferHandler handler) override;
  // Main thread; blocks until the playing thread has ended.
  void stop() override;
  // Any thread; never blocks.
  [[nodiscard]] std::vector<AudioDevice> devices() const override;

  // Any thread but the playing one; blocks until the file has played to its end or stop()
  // was called. Returns at once when nothing plays.
  void waitUntilFinished();
  // Any thread; never blocks. Buffers delivered since the last start.
  [[nodiscard]] std::size_t buffersDelivered() const { return delivered_.load(std::memory_order_acquire); }

 private:
  std::string path_;
  Options options_;
  std::thread thread_;
  std::atomic<bool> stopRequested_{false};
  std::atomic<std::size_t> delivered_{0};
  std::mutex mutex_;
  std::condition_variable finishedChanged_;
  bool finished_ = true;
};

}  // namespace cw
