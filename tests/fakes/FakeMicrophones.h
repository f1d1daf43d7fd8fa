// Microphones whose inputs are FakeAudioInputs, so a test delivers the buffers itself.
//
//   FakeMicrophones mics({{"mic-a", "Desk Microphone"}});
//   session.startRunning();
//   mics.lastInput("mic-a")->deliverConstant(0.5f, 0);
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/media/MicrophoneBackend.h"
#include "tests/fakes/FakeAudioInput.h"

namespace cw::test {

class FakeMicrophones final : public MicrophoneBackend {
  // Hands the session an input whose fake stays readable after the session dropped it.
  class SharedInput final : public AudioInput {
   public:
    explicit SharedInput(std::shared_ptr<FakeAudioInput> fake) : fake_(std::move(fake)) {}
    AudioInputStart start(const std::string& id, BufferHandler handler) override {
      return fake_->start(id, std::move(handler));
    }
    void stop() override { fake_->stop(); }
    [[nodiscard]] std::vector<AudioDevice> devices() const override { return fake_->devices(); }

   private:
    std::shared_ptr<FakeAudioInput> fake_;
  };

 public:
  explicit FakeMicrophones(std::vector<std::pair<std::string, std::string>> devices) {
    for (auto& [id, name] : devices) {
      const std::string key = id;
      devices_.push_back(std::make_shared<MicrophoneDevice>(std::move(id), std::move(name), [this, key] {
        auto fake = std::make_shared<FakeAudioInput>();
        fake->nextStart = nextStart;
        inputs_[key].push_back(fake);
        return std::make_unique<SharedInput>(fake);
      }));
    }
  }

  bool accessGranted = true;
  // What every input opened from now on answers to its start.
  AudioInputStart nextStart{AudioDeviceChoice::preferred, 0, AudioFormat{48000, 1}, ""};

  std::vector<std::shared_ptr<MicrophoneDevice>> discoverMicrophones() override { return devices_; }
  std::shared_ptr<MicrophoneDevice> microphone(const std::string& id) const override {
    for (const auto& d : devices_)
      if (d->uniqueID() == id) return d;
    return nullptr;
  }
  bool probeAccess() override { return accessGranted; }

  // The inputs opened on a microphone so far, oldest first.
  [[nodiscard]] std::vector<std::shared_ptr<FakeAudioInput>> inputs(const std::string& id) const {
    auto it = inputs_.find(id);
    return it == inputs_.end() ? std::vector<std::shared_ptr<FakeAudioInput>>{} : it->second;
  }
  // The newest one; null when none was opened.
  [[nodiscard]] std::shared_ptr<FakeAudioInput> lastInput(const std::string& id) const {
    auto list = inputs(id);
    return list.empty() ? nullptr : list.back();
  }

 private:
  std::vector<std::shared_ptr<MicrophoneDevice>> devices_;
  std::map<std::string, std::vector<std::shared_ptr<FakeAudioInput>>> inputs_;
};

}  // namespace cw::test
