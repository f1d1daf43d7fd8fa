/*
 * Keeps a numbered view of the devices and streams offered by the provider sockets in one folder.
 * Only devicesSize rescans, through refresh: it drops ended connections with forget, connects to
 * new socket files, and gives each device, then each of its streams, the next ObjectID. Every map
 * is touched under mutex_. copyBufferQueue and startStream copy the connection out and release the
 * lock before calling it, so a slow provider blocks only its own caller.
 */
#include "platform/vcam/SocketSystemObject.h"

#include <sys/stat.h>

#include <algorithm>

namespace cw::vcam {

SocketSystemObject::SocketSystemObject(std::filesystem::path providersFolder, std::string clientName,
                                       std::function<void()> noLiveProvider)
    : folder_(std::move(providersFolder)), clientName_(std::move(clientName)), noLiveProvider_(std::move(noLiveProvider)) {}

SocketSystemObject::~SocketSystemObject() {
  std::lock_guard lock(mutex_);
  for (auto& [path, conn] : providers_) conn->close();
}

Status SocketSystemObject::setAllowScreenCaptureDevices(std::uint32_t) { return Status::ok; }

// Callers hold mutex_. Erases every entry of that connection, then drops from deviceOrder_ each ID
// no longer in objects_.
void SocketSystemObject::forget(const ProviderConnection* connection) {
  for (auto it = objects_.begin(); it != objects_.end();) {
    if (it->second.connection.get() == connection) it = objects_.erase(it);
    else ++it;
  }
  deviceOrder_.erase(std::remove_if(deviceOrder_.begin(), deviceOrder_.end(),
                                    [&](ObjectID id) { return objects_.find(id) == objects_.end(); }),
                     deviceOrder_.end());
}

void SocketSystemObject::refresh() {
  for (auto it = providers_.begin(); it != providers_.end();) {
    // Ended connections go first, so their paths leave providers_ and the scan below can connect
    // to those sockets again.
    if (it->second->isAlive()) {
      ++it;
      continue;
    }
    forget(it->second.get());
    it = providers_.erase(it);
  }
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
    const auto& path = entry.path();
    // Paths already in providers_ keep their connection and numbers. Of the rest, only real
    // sockets, not regular files or links, are opened.
    if (path.extension() != ".sock" || providers_.count(path)) continue;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
    Status s;
    auto conn = ProviderConnection::open(path, clientName_, &s);
    if (!conn) continue;
    std::vector<DeviceDescription> devices;
    // A provider that fails to open or to list its devices is not recorded, so the next refresh
    // tries it again.
    if (conn->listDevices(devices) != Status::ok) continue;
    providers_[path] = conn;
    for (const auto& d : devices) {
      // One counter starting at 1 numbers everything, so kNoObject is never handed out. For
      // example, a device with two streams gets 1 and its streams 2 and 3; the next device gets 4.
      const ObjectID deviceID = next_++;
      Entry device{conn, d.id, d.name, kNoObject, {}};
      for (const auto& st : d.streams) {
        const ObjectID streamID = next_++;
        objects_[streamID] = Entry{conn, st.id, st.name, deviceID, {}};
        device.streams.push_back(streamID);
      }
      objects_[deviceID] = std::move(device);
      deviceOrder_.push_back(deviceID);
    }
  }
  // Called with mutex_ held, so the callback must not call back into this object.
  if (providers_.empty() && noLiveProvider_) noLiveProvider_();
}

Status SocketSystemObject::devicesSize(std::uint32_t& bytes) {
  std::lock_guard lock(mutex_);
  refresh();
  bytes = static_cast<std::uint32_t>(deviceOrder_.size() * sizeof(ObjectID));
  return Status::ok;
}

Status SocketSystemObject::devices(std::uint32_t bytes, std::vector<ObjectID>& out) {
  std::lock_guard lock(mutex_);
  // No rescan here: the list is as the last devicesSize left it. With bytes 10 and three devices,
  // 10 / 4 = 2 IDs come back.
  const std::size_t count = std::min<std::size_t>(bytes / sizeof(ObjectID), deviceOrder_.size());
  out.assign(deviceOrder_.begin(), deviceOrder_.begin() + static_cast<std::ptrdiff_t>(count));
  return Status::ok;
}

Status SocketSystemObject::name(ObjectID object, std::string& out) {
  std::lock_guard lock(mutex_);
  auto it = objects_.find(object);
  if (it == objects_.end() || !it->second.connection->isAlive()) return Status::badObject;
  out = it->second.name;
  return Status::ok;
}

Status SocketSystemObject::streamsSize(ObjectID device, std::uint32_t& bytes) {
  std::lock_guard lock(mutex_);
  auto it = objects_.find(device);
  // Only device entries have device == kNoObject, so a stream ID is refused here. copyBufferQueue
  // applies the reverse test.
  if (it == objects_.end() || it->second.device != kNoObject) return Status::badObject;
  bytes = static_cast<std::uint32_t>(it->second.streams.size() * sizeof(ObjectID));
  return Status::ok;
}

Status SocketSystemObject::streams(ObjectID device, std::uint32_t bytes, std::vector<ObjectID>& out) {
  std::lock_guard lock(mutex_);
  auto it = objects_.find(device);
  if (it == objects_.end() || it->second.device != kNoObject) return Status::badObject;
  const auto& all = it->second.streams;
  const std::size_t count = std::min<std::size_t>(bytes / sizeof(ObjectID), all.size());
  out.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count));
  return Status::ok;
}

Status SocketSystemObject::copyBufferQueue(ObjectID stream, BufferQueue::Altered altered,
                                           std::shared_ptr<BufferQueue>& out) {
  std::shared_ptr<ProviderConnection> conn;
  std::string id;
  {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(stream);
    if (it == objects_.end() || it->second.device == kNoObject) return Status::badObject;
    conn = it->second.connection;
    id = it->second.id;
  }
  // The lock is already released; the shared_ptr copy keeps the connection object alive even if
  // closeConnection removes it meanwhile.
  if (!conn->isAlive()) return Status::disconnected;
  out = conn->bufferQueue(id, std::move(altered));
  return Status::ok;
}

Status SocketSystemObject::startStream(ObjectID device, ObjectID stream) {
  std::shared_ptr<ProviderConnection> conn;
  std::string id;
  {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(stream);
    if (it == objects_.end() || it->second.device != device) return Status::badObject;
    conn = it->second.connection;
    id = it->second.id;
  }
  return conn->startStream(id);
}

Status SocketSystemObject::closeConnection(ObjectID stream) {
  std::lock_guard lock(mutex_);
  auto it = objects_.find(stream);
  if (it == objects_.end()) return Status::badObject;
  std::shared_ptr<ProviderConnection> conn = it->second.connection;
  conn->close();
  // Removing the connection from providers_ as well lets the next devicesSize reconnect to the
  // same socket and number its devices anew.
  forget(conn.get());
  for (auto p = providers_.begin(); p != providers_.end();) {
    if (p->second == conn) p = providers_.erase(p);
    else ++p;
  }
  return Status::ok;
}

}  // namespace cw::vcam
