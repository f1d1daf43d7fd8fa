// ProviderSources: what an extension implements for the virtual-camera framework (the
// provider, its devices and their streams) and how the framework shows it a client. The
// framework calls every source on its client queue; sources answer at once.
//
//   class MySource final : public vcam::StreamSource { ... };
//   auto stream = vcam::Stream::make("cuewright Camera Stream", vcam::StreamDirection::source, mySource);
//
// See Provider.h for the objects that hold the sources.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/media/PixelBuffer.h"
#include "platform/vcam/Status.h"
#include "platform/vcam/WireMessage.h"

namespace cw::vcam {

using PropertyNames = std::set<std::string>;

// A process connected to the provider (a reader, or the application feeding the input
// stream). The framework implements it over the client's socket; tests implement fakes.
class Client {
 public:
  explicit Client(std::uint64_t id, pid_t pid = -1) : id_(id), pid_(pid) {}
  virtual ~Client() = default;
  [[nodiscard]] std::uint64_t id() const { return id_; }
  [[nodiscard]] pid_t pid() const { return pid_; }

  // A frame of a source stream this client started. Any thread; never blocks (a client that
  // cannot take it now misses it).
  virtual void deliverFrame(const FrameDescription& description, const PixelBufferRef& frame) = 0;
  // Asks the client for the next buffer of the input stream `streamID`; the answer comes back
  // through Stream::completeConsume with `request`. Any thread; never blocks.
  virtual void requestBuffer(const std::string& streamID, std::uint64_t request) = 0;

 private:
  std::uint64_t id_;
  pid_t pid_;
};
using ClientRef = std::shared_ptr<Client>;

class ProviderSource {
 public:
  virtual ~ProviderSource() = default;
  // False refuses the client.
  virtual bool connectClient(const ClientRef& client) = 0;
  virtual void disconnectClient(const ClientRef& client) = 0;
  [[nodiscard]] virtual PropertyNames availableProperties() = 0;
  // Values of the asked properties that the provider has; never fails.
  [[nodiscard]] virtual PropertyMap providerProperties(const PropertyNames& asked) = 0;
  virtual Status setProviderProperties(const PropertyMap& values) = 0;
};

class DeviceSource {
 public:
  virtual ~DeviceSource() = default;
  [[nodiscard]] virtual PropertyNames availableProperties() = 0;
  [[nodiscard]] virtual PropertyMap deviceProperties(const PropertyNames& asked) = 0;
  virtual Status setDeviceProperties(const PropertyMap& values) = 0;
};

class StreamSource {
 public:
  virtual ~StreamSource() = default;
  [[nodiscard]] virtual std::vector<StreamFormat> formats() = 0;
  [[nodiscard]] virtual PropertyNames availableProperties() = 0;
  [[nodiscard]] virtual PropertyMap streamProperties(const PropertyNames& asked) = 0;
  virtual Status setStreamProperties(const PropertyMap& values) = 0;
  // Whether `client` may start the stream.
  virtual bool authorizedToStartStream(const ClientRef& client) = 0;
  // The first client started the stream / the last one stopped it.
  virtual Status startStream() = 0;
  virtual Status stopStream() = 0;
};

}  // namespace cw::vcam
