// An audio input whose start result a test chooses and whose buffers the test delivers
// itself, standing in for the audio thread.
//
//   FakeAudioInput input;
//   input.nextStart.device = AudioDeviceChoice::notFound;
//   vad.startListening();
//   input.deliverConstant(0.25f, 1.0);   // one 1024-frame buffer at audio time 1 s
#pragma once

#include <string>
#include <vector>

#include "platform/media/AudioInput.h"

namespace cw::test {

class FakeAudioInput final : public AudioInput {
 public:
  AudioInputStart nextStart{AudioDeviceChoice::current, 0, AudioFormat{48000, 1}, ""};
  std::vector<AudioDevice> deviceList{{"fake-mic", "Fake Microphone"}};
  int startCount = 0;
  int stopCount = 0;
  std::string lastPreferredId;

  AudioInputStart start(const std::string& preferredDeviceId, BufferHandler handler) override {
    ++startCount;
    lastPreferredId = preferredDeviceId;
    if (nextStart.started()) handler_ = std::move(handler);
    return nextStart;
  }
  void stop() override {
    ++stopCount;
    handler_ = nullptr;
  }
  [[nodiscard]] std::vector<AudioDevice> devices() const override { return deviceList; }

  [[nodiscard]] bool isRunning() const { return static_cast<bool>(handler_); }

  // Delivers interleaved samples as one buffer; returns false when nothing runs.
  bool deliver(const std::vector<float>& samples, unsigned channels, double audioTime, double rate = 48000) {
    if (!handler_) return false;
    AudioBuffer b;
    b.samples = samples;
    b.channelCount = channels;
    b.frameCount = channels ? samples.size() / channels : 0;
    b.sampleRate = rate;
    b.audioTime = audioTime;
    handler_(b);
    return true;
  }
  // A mono buffer of kFramesPerBuffer frames whose every sample is `value`: its level is
  // exactly `value` when that is a power of two.
  bool deliverConstant(float value, double audioTime) {
    return deliver(std::vector<float>(kFramesPerBuffer, value), 1, audioTime);
  }

 private:
  BufferHandler handler_;
};

}  // namespace cw::test
