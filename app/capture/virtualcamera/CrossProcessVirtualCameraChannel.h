// CrossProcessVirtualCameraChannel: the extension's notifications as they arrive at this
// process's socket in the runtime folder's notify/, delivered on the main queue. Without a
// usable runtime folder it observes nothing and says so once.
//
//   CrossProcessVirtualCameraChannel channel(mainQueue);
//   auto token = channel.observeNotification(kStreamStartedName, [] { ... });
//
// Main thread.
#pragma once

#include <memory>

#include "app/capture/virtualcamera/VirtualCameraChannel.h"
#include "platform/foundation/Scheduler.h"
#include "platform/vcam/CrossProcessNotifications.h"

namespace cw {

class CrossProcessVirtualCameraChannel final : public VirtualCameraChannel {
 public:
  explicit CrossProcessVirtualCameraChannel(Scheduler& mainQueue);
  [[nodiscard]] Cancellable observeNotification(const std::string& name, std::function<void()> handler) override;
  [[nodiscard]] bool isListening() const { return listener_ != nullptr; }

 private:
  std::unique_ptr<vcam::NotificationListener> listener_;
};

}  // namespace cw
