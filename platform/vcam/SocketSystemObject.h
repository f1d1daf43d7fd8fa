// SocketSystemObject: the SystemObject over the provider sockets in the runtime folder's
// vcam/providers/. Each device-list read looks at the folder again: it connects to providers
// it does not know, forgets those whose connection ended, and numbers devices and streams
// (a provider that restarts gives new identifiers, so new numbers). When no provider answers,
// it calls `noLiveProvider` (the direct back-end starts the registered extension there).
//
//   SocketSystemObject system(providersFolder, "cuewright", [&] { launcher.launchIfRegistered(); });
//
// Thread-safe; calls block while a provider answers.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>

#include "platform/vcam/SystemObject.h"

namespace cw::vcam {

class SocketSystemObject final : public SystemObject {
 public:
  SocketSystemObject(std::filesystem::path providersFolder, std::string clientName,
                     std::function<void()> noLiveProvider = nullptr);
  ~SocketSystemObject() override;

  Status setAllowScreenCaptureDevices(std::uint32_t allow) override;
  Status devicesSize(std::uint32_t& bytes) override;
  Status devices(std::uint32_t bytes, std::vector<ObjectID>& out) override;
  Status name(ObjectID object, std::string& out) override;
  Status streamsSize(ObjectID device, std::uint32_t& bytes) override;
  Status streams(ObjectID device, std::uint32_t bytes, std::vector<ObjectID>& out) override;
  Status copyBufferQueue(ObjectID stream, BufferQueue::Altered altered, std::shared_ptr<BufferQueue>& out) override;
  Status startStream(ObjectID device, ObjectID stream) override;
  Status closeConnection(ObjectID stream) override;

 private:
  struct Entry {
    std::shared_ptr<ProviderConnection> connection;
    std::string id;  // the provider's identifier of the device or stream
    std::string name;
    ObjectID device = kNoObject;  // for a stream: its device
    std::vector<ObjectID> streams;
  };
  void refresh();
  void forget(const ProviderConnection* connection);

  const std::filesystem::path folder_;
  const std::string clientName_;
  std::function<void()> noLiveProvider_;
  std::mutex mutex_;
  std::map<std::filesystem::path, std::shared_ptr<ProviderConnection>> providers_;
  std::map<ObjectID, Entry> objects_;
  std::vector<ObjectID> deviceOrder_;
  ObjectID next_ = 1;
};

}  // namespace cw::vcam
