// Provider, Device and Stream: the objects of the extension side of the virtual-camera
// framework. An extension makes one provider with its source, adds devices, adds streams to
// the devices, and serves clients through ProviderService. Each object gets a new random
// identifier when it is made, so identifiers change on every start.
//
//   auto provider = std::make_shared<vcam::Provider>(providerSource);
//   auto device = vcam::Device::make("cuewright Camera", deviceSource);
//   auto output = vcam::Stream::make("cuewright Camera Stream", vcam::StreamDirection::source, outputSource);
//   device->addStream(output);
//   provider->addDevice(device);
//   output->send(frame, hostTimeNow());          // to every client that started it
//
// The client entry points (connect, start, stop, ...) are what ProviderService calls on the
// client queue for each request; tests call them directly with fake clients.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/vcam/ProviderSources.h"

namespace cw::vcam {

// The answer to one consume request: a validated buffer, or why none came.
using ConsumeCompletion = std::function<void(PixelBufferRef buffer, Status error)>;

class Stream {
 public:
  [[nodiscard]] static std::shared_ptr<Stream> make(std::string name, StreamDirection direction, StreamSource& source);
  Stream(std::string id, std::string name, StreamDirection direction, StreamSource& source);
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  [[nodiscard]] const std::string& id() const { return id_; }
  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] StreamDirection direction() const { return direction_; }
  [[nodiscard]] StreamSource& source() const { return source_; }
  [[nodiscard]] StreamDescription describe() const;

  // Source streams: `frame` to every client that started the stream, stamped `hostTime`
  // (ns). Any thread; never blocks.
  void send(const PixelBufferRef& frame, std::int64_t hostTime, bool discontinuity = false);
  // Sink streams: asks `client` for one buffer. `completion` runs once, on the thread that
  // answers (the service's I/O thread), with the buffer or an error.
  void consumeSampleBuffer(const ClientRef& client, ConsumeCompletion completion);
  // `client`'s answer to its consume request (the service calls it; tests too). An answer
  // to a request it was not asked is ignored.
  void completeConsume(std::uint64_t clientID, std::uint64_t request, PixelBufferRef buffer, Status error);

  // Client entry points (client queue). start: authorisation, then startStream for the first
  // client; the input stream takes one client at a time (busy otherwise).
  Status start(const ClientRef& client);
  Status stop(const ClientRef& client);
  // The client went away: stopped if it had started; its pending consumes fail.
  void clientGone(const ClientRef& client);
  [[nodiscard]] std::size_t clientCount() const;
  [[nodiscard]] bool isStartedBy(std::uint64_t clientID) const;

 private:
  void failConsumesOf(std::uint64_t clientID);

  const std::string id_;
  const std::string name_;
  const StreamDirection direction_;
  StreamSource& source_;
  mutable std::mutex mutex_;
  std::vector<ClientRef> started_;
  std::uint64_t sent_ = 0;
  std::uint64_t nextRequest_ = 1;
  struct Pending {
    std::uint64_t clientID;
    ConsumeCompletion completion;
  };
  std::map<std::uint64_t, Pending> pending_;
};

class Device {
 public:
  [[nodiscard]] static std::shared_ptr<Device> make(std::string name, DeviceSource& source);
  Device(std::string id, std::string name, DeviceSource& source);
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  [[nodiscard]] const std::string& id() const { return id_; }
  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] DeviceSource& source() const { return source_; }
  // Fails (badObject) for a stream already added here.
  Status addStream(std::shared_ptr<Stream> stream);
  [[nodiscard]] std::vector<std::shared_ptr<Stream>> streams() const;
  [[nodiscard]] DeviceDescription describe() const;

 private:
  const std::string id_;
  const std::string name_;
  DeviceSource& source_;
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<Stream>> streams_;
};

class Provider {
 public:
  explicit Provider(ProviderSource& source) : source_(source) {}
  Provider(const Provider&) = delete;
  Provider& operator=(const Provider&) = delete;

  [[nodiscard]] ProviderSource& source() const { return source_; }
  // Fails (badObject) for a device already added.
  Status addDevice(std::shared_ptr<Device> device);
  [[nodiscard]] std::vector<std::shared_ptr<Device>> devices() const;
  [[nodiscard]] std::vector<DeviceDescription> describeDevices() const;
  [[nodiscard]] std::shared_ptr<Stream> findStream(const std::string& id) const;

  // Client entry points (client queue).
  bool connect(const ClientRef& client);
  void disconnect(const ClientRef& client);
  // Whether the client has started one of the streams. Any thread.
  [[nodiscard]] bool hasStartedStream(std::uint64_t clientID) const;
  // Properties of the provider (kProviderObject), a device or a stream, by id.
  Status properties(const std::string& object, const std::vector<std::string>& names, PropertyMap& out) const;
  Status setProperties(const std::string& object, const PropertyMap& values);

 private:
  ProviderSource& source_;
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<Device>> devices_;
};

}  // namespace cw::vcam
