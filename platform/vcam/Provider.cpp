/*
 * Holds the provider's devices and their streams, and carries out client requests on them. Stream
 * tracks the clients that started it and fans frames out to them. It matches consume requests to
 * their answers by request number. Device and Provider copy their lists out under their mutex, so
 * lookups walk snapshots. A stream's source is told only on the first start and the last stop. A
 * client that disconnects is stopped on every stream, and its pending consumes fail.
 */
#include "platform/vcam/Provider.h"

#include <algorithm>

#include "platform/vcam/FrameFile.h"
#include "platform/vcam/Uuid.h"

namespace cw::vcam {

std::shared_ptr<Stream> Stream::make(std::string name, StreamDirection direction, StreamSource& source) {
  // Each call draws a new identifier from newUuid.
  return std::make_shared<Stream>(newUuid(), std::move(name), direction, source);
}

Stream::Stream(std::string id, std::string name, StreamDirection direction, StreamSource& source)
    : id_(std::move(id)), name_(std::move(name)), direction_(direction), source_(source) {}

StreamDescription Stream::describe() const {
  return {id_, name_, direction_, "hostTime", source_.formats()};
}

void Stream::send(const PixelBufferRef& frame, std::int64_t hostTime, bool discontinuity) {
  // A null frame, or any frame on a sink stream, is dropped silently.
  if (!frame || direction_ != StreamDirection::source) return;
  std::vector<ClientRef> clients;
  std::uint64_t sequence;
  {
    std::lock_guard lock(mutex_);
    // The client list is copied and the sequence number taken under the lock; frames are then
    // delivered without it, so no client's deliverFrame runs with this stream's mutex held. The
    // sequence counts every accepted send from 0, including sends while no client has started the
    // stream.
    clients = started_;
    sequence = sent_++;
  }
  FrameDescription d = describeFrame(*frame, id_, sequence, hostTime);
  d.discontinuity = discontinuity;
  for (const auto& c : clients) c->deliverFrame(d, frame);
}

void Stream::consumeSampleBuffer(const ClientRef& client, ConsumeCompletion completion) {
  if (!completion) return;
  if (!client || direction_ != StreamDirection::sink) {
    completion(nullptr, Status::badObject);
    return;
  }
  std::uint64_t request;
  {
    std::lock_guard lock(mutex_);
    // Request numbers start at 1 and grow per stream. The completion is recorded before
    // requestBuffer is called, so an answer that arrives on another thread finds it.
    request = nextRequest_++;
    pending_[request] = {client->id(), std::move(completion)};
  }
  client->requestBuffer(id_, request);
}

void Stream::completeConsume(std::uint64_t clientID, std::uint64_t request, PixelBufferRef buffer, Status error) {
  ConsumeCompletion completion;
  {
    std::lock_guard lock(mutex_);
    auto it = pending_.find(request);
    // An answer to an unknown request, or from a client other than the one asked, is ignored and
    // leaves the pending entry in place.
    if (it == pending_.end() || it->second.clientID != clientID) return;
    completion = std::move(it->second.completion);
    pending_.erase(it);
  }
  // The completion runs outside the lock. On any status but ok the buffer is dropped and the
  // completion gets nullptr.
  completion(error == Status::ok ? std::move(buffer) : nullptr, error);
}

Status Stream::start(const ClientRef& client) {
  if (!client) return Status::badObject;
  {
    std::lock_guard lock(mutex_);
    const bool already = std::any_of(started_.begin(), started_.end(), [&](const ClientRef& c) { return c == client; });
    // Starting a stream twice returns ok and changes nothing.
    if (already) return Status::ok;
    if (direction_ == StreamDirection::sink && !started_.empty()) return Status::busy;
  }
  // Authorisation is asked without the lock held. Emptiness is then checked again under the lock
  // to decide which client is first.
  if (!source_.authorizedToStartStream(client)) return Status::badRequest;
  bool first;
  {
    std::lock_guard lock(mutex_);
    first = started_.empty();
    started_.push_back(client);
  }
  // Only the first client starts the source, and the source's status is what the caller gets.
  if (first) return source_.startStream();
  return Status::ok;
}

Status Stream::stop(const ClientRef& client) {
  bool last = false;
  {
    std::lock_guard lock(mutex_);
    auto it = std::find(started_.begin(), started_.end(), client);
    // Stopping a client that never started the stream returns ok and does nothing else.
    if (it == started_.end()) return Status::ok;
    started_.erase(it);
    last = started_.empty();
  }
  const Status s = last ? source_.stopStream() : Status::ok;
  // The client's pending consumes end with disconnected once it has been stopped.
  if (client) failConsumesOf(client->id());
  return s;
}

void Stream::clientGone(const ClientRef& client) {
  if (!client) return;
  stop(client);
  // stop fails consumes only for a client it found started. This call also covers a client that
  // asked for buffers without starting the stream.
  failConsumesOf(client->id());
}

void Stream::failConsumesOf(std::uint64_t clientID) {
  std::vector<ConsumeCompletion> failed;
  {
    std::lock_guard lock(mutex_);
    for (auto it = pending_.begin(); it != pending_.end();) {
      if (it->second.clientID == clientID) {
        failed.push_back(std::move(it->second.completion));
        it = pending_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Completions run after the lock is released, each with a null buffer.
  for (auto& f : failed) f(nullptr, Status::disconnected);
}

std::size_t Stream::clientCount() const {
  std::lock_guard lock(mutex_);
  return started_.size();
}

bool Stream::isStartedBy(std::uint64_t clientID) const {
  std::lock_guard lock(mutex_);
  return std::any_of(started_.begin(), started_.end(), [&](const ClientRef& c) { return c && c->id() == clientID; });
}

std::shared_ptr<Device> Device::make(std::string name, DeviceSource& source) {
  return std::make_shared<Device>(newUuid(), std::move(name), source);
}

Device::Device(std::string id, std::string name, DeviceSource& source)
    : id_(std::move(id)), name_(std::move(name)), source_(source) {}

Status Device::addStream(std::shared_ptr<Stream> stream) {
  if (!stream) return Status::badObject;
  std::lock_guard lock(mutex_);
  for (const auto& s : streams_)
    if (s == stream || s->id() == stream->id()) return Status::badObject;
  streams_.push_back(std::move(stream));
  return Status::ok;
}

std::vector<std::shared_ptr<Stream>> Device::streams() const {
  std::lock_guard lock(mutex_);
  return streams_;
}

DeviceDescription Device::describe() const {
  DeviceDescription d{id_, name_, {}};
  // This walks a copy of the list, so the device's mutex is not held while each stream describes
  // itself.
  for (const auto& s : streams()) d.streams.push_back(s->describe());
  return d;
}

Status Provider::addDevice(std::shared_ptr<Device> device) {
  if (!device) return Status::badObject;
  std::lock_guard lock(mutex_);
  for (const auto& d : devices_)
    if (d == device || d->id() == device->id()) return Status::badObject;
  devices_.push_back(std::move(device));
  return Status::ok;
}

std::vector<std::shared_ptr<Device>> Provider::devices() const {
  std::lock_guard lock(mutex_);
  return devices_;
}

std::vector<DeviceDescription> Provider::describeDevices() const {
  std::vector<DeviceDescription> out;
  for (const auto& d : devices()) out.push_back(d->describe());
  return out;
}

std::shared_ptr<Stream> Provider::findStream(const std::string& id) const {
  for (const auto& d : devices())
    for (const auto& s : d->streams())
      if (s->id() == id) return s;
  return nullptr;
}

bool Provider::connect(const ClientRef& client) { return client && source_.connectClient(client); }

void Provider::disconnect(const ClientRef& client) {
  if (!client) return;
  // Every stream of every device is told first; only then does the source learn of the disconnect.
  for (const auto& d : devices())
    for (const auto& s : d->streams()) s->clientGone(client);
  source_.disconnectClient(client);
}

bool Provider::hasStartedStream(std::uint64_t clientID) const {
  for (const auto& d : devices())
    for (const auto& s : d->streams())
      if (s->isStartedBy(clientID)) return true;
  return false;
}

Status Provider::properties(const std::string& object, const std::vector<std::string>& names, PropertyMap& out) const {
  const PropertyNames asked(names.begin(), names.end());
  // The provider object is matched before any device or stream. Otherwise the first device or
  // stream with that id answers. An unknown id gives badObject and leaves `out` untouched.
  if (object == kProviderObject) {
    out = source_.providerProperties(asked);
    return Status::ok;
  }
  for (const auto& d : devices()) {
    if (d->id() == object) {
      out = d->source().deviceProperties(asked);
      return Status::ok;
    }
    for (const auto& s : d->streams()) {
      if (s->id() == object) {
        out = s->source().streamProperties(asked);
        return Status::ok;
      }
    }
  }
  return Status::badObject;
}

Status Provider::setProperties(const std::string& object, const PropertyMap& values) {
  if (object == kProviderObject) return source_.setProviderProperties(values);
  for (const auto& d : devices()) {
    if (d->id() == object) return d->source().setDeviceProperties(values);
    for (const auto& s : d->streams())
      if (s->id() == object) return s->source().setStreamProperties(values);
  }
  return Status::badObject;
}

}  // namespace cw::vcam
