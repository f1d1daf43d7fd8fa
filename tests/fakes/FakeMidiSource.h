// FakeMidiSource: a MidiSource for tests. The test keeps the shared Probe, sets the statuses
// and the source count, and plays the receive thread with deliver(), announceSetupChange()
// and failReceive(), from whichever thread it likes.
//
//   auto probe = std::make_shared<FakeMidiSource::Probe>();
//   auto midi = MIDIManager::create(main, std::make_unique<FakeMidiSource>(probe));
//   probe->deliver(list.bytes());
#pragma once

#include <mutex>
#include <span>
#include <string>
#include <utility>

#include "platform/media/MidiSource.h"

namespace cw::test {

class FakeMidiSource final : public MidiSource {
 public:
  struct Probe {
    // Set by the test before the source is used.
    int clientStatus = 0;
    int portStatus = 0;
    int clientId = 128;
    int portId = 0;
    std::size_t sourceCount = 0;
    // Recorded by the source.
    std::string clientName;
    std::string portName;
    int createClientCalls = 0;
    int createPortCalls = 0;
    int connectCalls = 0;
    int disposeCalls = 0;

    // Plays the receive thread: does nothing unless the port exists and is not disposed.
    void deliver(std::span<const std::uint8_t> list) {
      std::lock_guard lock(mutex);
      if (onPacketList) onPacketList(list);
    }
    void announceSetupChange() {
      std::lock_guard lock(mutex);
      if (onSetupChanged) onSetupChanged();
    }
    // Plays the receive thread ending on a sequencer error: the failure is reported, and
    // nothing is delivered any more.
    void failReceive(int status) {
      std::lock_guard lock(mutex);
      onSetupChanged = nullptr;
      onPacketList = nullptr;
      if (auto failed = std::exchange(onReceiveFailed, nullptr)) failed(status);
    }

    std::mutex mutex;
    SetupChangedHandler onSetupChanged;
    PacketListHandler onPacketList;
    ReceiveFailedHandler onReceiveFailed;
  };

  explicit FakeMidiSource(std::shared_ptr<Probe> probe) : probe_(std::move(probe)) {}
  ~FakeMidiSource() override { dropHandlers(); }

  MidiCreateResult createClient(const std::string& name, SetupChangedHandler onSetupChanged) override {
    ++probe_->createClientCalls;
    probe_->clientName = name;
    if (probe_->clientStatus != 0) return {probe_->clientStatus, -1};
    std::lock_guard lock(probe_->mutex);
    probe_->onSetupChanged = std::move(onSetupChanged);
    return {0, probe_->clientId};
  }
  MidiCreateResult createInputPort(const std::string& name, PacketListHandler onPacketList,
                                   ReceiveFailedHandler onReceiveFailed) override {
    ++probe_->createPortCalls;
    probe_->portName = name;
    if (probe_->portStatus != 0) return {probe_->portStatus, -1};
    std::lock_guard lock(probe_->mutex);
    probe_->onPacketList = std::move(onPacketList);
    probe_->onReceiveFailed = std::move(onReceiveFailed);
    return {0, probe_->portId};
  }
  std::size_t connectAllSources() override {
    ++probe_->connectCalls;
    return probe_->sourceCount;
  }
  // Like the real one: once it returns, no handler runs (deliver() waits for a running one).
  void dispose() override {
    ++probe_->disposeCalls;
    dropHandlers();
  }

 private:
  void dropHandlers() {
    std::lock_guard lock(probe_->mutex);
    probe_->onSetupChanged = nullptr;
    probe_->onPacketList = nullptr;
    probe_->onReceiveFailed = nullptr;
  }
  std::shared_ptr<Probe> probe_;
};

}  // namespace cw::test
