// VirtualCameraChannel: the application's link to the camera extension: its two cross-process
// notifications and the connection to its input stream. The implementation over the per-user
// runtime folder comes with the sink-stream connector; tests use a fake.
//
//   channel.observeNotification(kStreamStartedName, [] { ... });   // runs on the main thread
//   channel.connect();
#pragma once

#include <functional>
#include <string>

namespace cw {

// Posted by the extension when another application starts or stops reading the virtual camera.
inline constexpr const char* kStreamStartedName = "com.cuewright.streamStarted";
inline constexpr const char* kStreamStoppedName = "com.cuewright.streamStopped";

class VirtualCameraChannel {
 public:
  virtual ~VirtualCameraChannel() = default;
  // Runs `handler` on the main thread each time the notification arrives; never removed.
  // Main thread; never blocks.
  virtual void observeNotification(const std::string& name, std::function<void()> handler) = 0;
  // Looks for the extension's input stream and starts it, on "com.cuewright.sinkConnection".
  // Any thread; never blocks.
  virtual void connect() = 0;
};

}  // namespace cw
