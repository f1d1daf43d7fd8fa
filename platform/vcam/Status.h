// Status: the result codes of the virtual-camera system object and of the wire's requests.
// 0 is success; every other value names one failure and travels on the wire as it is.
//
//   if (Status s = system.startStream(device, stream); s != Status::ok) log(statusCode(s));
#pragma once

#include <cstdint>

namespace cw::vcam {

enum class Status : std::int32_t {
  ok = 0,
  badObject = 1,        // no such device or stream (or the provider that had it is gone)
  unknownProperty = 2,  // the object does not have that property
  notRunning = 3,       // no provider answers
  busy = 4,             // the input stream already has its one client
  badRequest = 5,       // a request the other side could not decode or refused as malformed
  timedOut = 6,         // the provider did not answer in time
  disconnected = 7,     // the connection ended
  queueFull = 8,        // the buffer queue has no room
  invalidFrame = 9,     // a frame failed validation
  systemError = 10,     // a system call failed
  badSize = 11,         // a buffer too small for the data
};

[[nodiscard]] inline std::int32_t statusCode(Status s) { return static_cast<std::int32_t>(s); }

}  // namespace cw::vcam
