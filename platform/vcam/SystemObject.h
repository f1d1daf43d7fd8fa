// SystemObject: the host side's view of every virtual camera of this user, in the shape of
// a hardware-object interface: numbered devices and streams with names, an input stream's
// buffer queue with its altered callback, and starting a stream; each call gives a Status.
// SocketSystemObject implements it over the providers' sockets; tests use a fake.
//
//   std::uint32_t bytes = 0;
//   if (system.devicesSize(bytes) != Status::ok) ...
//   std::vector<ObjectID> ids;
//   system.devices(bytes, ids);
//   std::string name;
//   system.name(ids[0], name);                 // "cuewright Camera"
//
// Calls may block while a provider answers (up to its time-out); callbacks run on a thread
// of the implementation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcam/ProviderConnection.h"
#include "platform/vcam/Status.h"

namespace cw::vcam {

using ObjectID = std::uint32_t;
inline constexpr ObjectID kNoObject = 0;

class SystemObject {
 public:
  virtual ~SystemObject() = default;
  // Whether screen-capture devices are listed; kept for the callers that set it, changes
  // nothing here.
  virtual Status setAllowScreenCaptureDevices(std::uint32_t allow) = 0;
  // Bytes of the device list (4 a device); looks for providers anew.
  virtual Status devicesSize(std::uint32_t& bytes) = 0;
  // The device list, at most `bytes` / 4 entries.
  virtual Status devices(std::uint32_t bytes, std::vector<ObjectID>& out) = 0;
  // A device's or a stream's name.
  virtual Status name(ObjectID object, std::string& out) = 0;
  virtual Status streamsSize(ObjectID device, std::uint32_t& bytes) = 0;
  virtual Status streams(ObjectID device, std::uint32_t bytes, std::vector<ObjectID>& out) = 0;
  // The input stream's buffer queue, `altered` registered as its callback.
  virtual Status copyBufferQueue(ObjectID stream, BufferQueue::Altered altered,
                                 std::shared_ptr<BufferQueue>& out) = 0;
  virtual Status startStream(ObjectID device, ObjectID stream) = 0;
  // Ends the connection to the provider that has `stream` (its streams stop for us there);
  // the next device-list read connects anew.
  virtual Status closeConnection(ObjectID stream) = 0;
};

}  // namespace cw::vcam
