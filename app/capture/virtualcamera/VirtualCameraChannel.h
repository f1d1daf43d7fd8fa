// VirtualCameraChannel: the application's end of the camera extension's two cross-process
// notifications (another application started or stopped reading the virtual camera). The
// Linux channel is CrossProcessVirtualCameraChannel, over the runtime folder's notification
// sockets; tests use a fake.
//
//   Cancellable token = channel.observeNotification(kStreamStartedName, [] { ... });  // main thread
#pragma once

#include <functional>
#include <string>

#include "platform/foundation/Observable.h"

namespace cw {

// Posted by the extension when another application starts or stops reading the virtual camera.
inline constexpr const char* kStreamStartedName = "com.cuewright.streamStarted";
inline constexpr const char* kStreamStoppedName = "com.cuewright.streamStopped";

class VirtualCameraChannel {
 public:
  virtual ~VirtualCameraChannel() = default;
  // Runs `handler` on the main thread each time the notification arrives, until the token
  // goes. Main thread; never blocks.
  [[nodiscard]] virtual Cancellable observeNotification(const std::string& name, std::function<void()> handler) = 0;
};

}  // namespace cw
