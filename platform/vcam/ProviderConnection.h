// ProviderConnection: a client's connection to one provider socket: hello, the device list,
// properties, starting and stopping streams, the frames of a started output stream, and the
// buffer queue of an input stream. Requests wait for their answer (up to the time-out); one
// thread per connection reads answers, frames and consume requests.
//
//   Status s;
//   auto conn = ProviderConnection::open(socketPath, "cuewright-camera-reader", &s);
//   std::vector<DeviceDescription> devices;
//   conn->listDevices(devices);
//   conn->startStream(outputID, [](const FrameDescription& d, PixelBufferRef frame) { ... });
//
// Any thread; requests block up to their time-out; frame handlers and queue callbacks run on
// the connection's thread and must not block. A handler may still run after stopStream or
// close returned, until the connection object itself is gone: whatever it touches must
// outlive the connection.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/PixelBuffer.h"
#include "platform/vcam/Status.h"
#include "platform/vcam/WireMessage.h"

namespace cw::vcam {

// The input stream's queue: the application enqueues, the provider consumes one buffer per
// request. Room for one buffer; `altered` runs each time a buffer leaves for the provider.
class BufferQueue {
 public:
  using Altered = std::function<void()>;
  virtual ~BufferQueue() = default;
  // queueFull while a buffer waits; invalidFrame for a buffer not in a memory file.
  virtual Status enqueue(const PixelBufferRef& buffer, std::int64_t hostTime) = 0;
  [[nodiscard]] virtual std::size_t count() const = 0;
  // Replaces the callback. Any thread.
  virtual void setAltered(Altered altered) = 0;
};

class ProviderConnection {
 public:
  using FrameHandler = std::function<void(const FrameDescription&, const PixelBufferRef&)>;
  static constexpr std::chrono::milliseconds kDefaultTimeout{2000};
  // Buffers the queue keeps after sending them, so a pool does not refill them while the
  // provider and its readers may still be reading.
  static constexpr std::size_t kRetainedBuffers = 4;

  // Connects, checks that the provider runs as this user, and says hello. Null on failure
  // with the reason in `status`.
  [[nodiscard]] static std::shared_ptr<ProviderConnection> open(const std::filesystem::path& socket,
                                                                const std::string& clientName,
                                                                Status* status = nullptr,
                                                                std::chrono::milliseconds timeout = kDefaultTimeout);
  virtual ~ProviderConnection() = default;

  [[nodiscard]] virtual const std::string& providerIdentifier() const = 0;
  [[nodiscard]] virtual bool isAlive() const = 0;
  virtual Status listDevices(std::vector<DeviceDescription>& out) = 0;
  virtual Status properties(const std::string& object, const std::vector<std::string>& names, PropertyMap& out) = 0;
  virtual Status setProperties(const std::string& object, const PropertyMap& values) = 0;
  // Starts a stream. For an output stream, each frame (validated and mapped) goes to `onFrame`.
  virtual Status startStream(const std::string& streamID, FrameHandler onFrame = nullptr) = 0;
  virtual Status stopStream(const std::string& streamID) = 0;
  // The queue of input stream `streamID` (one per stream and connection), with `altered` as its
  // callback. Never null.
  [[nodiscard]] virtual std::shared_ptr<BufferQueue> bufferQueue(const std::string& streamID,
                                                                 BufferQueue::Altered altered) = 0;
  // Runs once when the connection ends (from the connection's thread).
  virtual void setOnClosed(std::function<void()> onClosed) = 0;
  // Ends the connection now.
  virtual void close() = 0;
};

}  // namespace cw::vcam
