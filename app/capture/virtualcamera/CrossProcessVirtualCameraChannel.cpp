/*
 * Opens the notification listener once, at construction, and lends it to every later observer. If
 * any step fails (the runtime folder, its notify/ subfolder or the listener), listener_ stays null
 * and the reason gathered in `why` is logged a single time.
 */
#include "app/capture/virtualcamera/CrossProcessVirtualCameraChannel.h"

#include "platform/foundation/Log.h"
#include "platform/vcam/RuntimeFolder.h"

namespace cw {

CrossProcessVirtualCameraChannel::CrossProcessVirtualCameraChannel(Scheduler& mainQueue) {
  std::string why;
  if (auto root = vcam::RuntimeFolder::open(&why)) {
    if (auto notify = vcam::RuntimeFolder::ensureBelow(*root, "notify", &why))
      listener_ = vcam::NotificationListener::open(*notify, mainQueue, &why);
  }
  if (!listener_)
    Logger(kAppLogSubsystem, "SinkStream").error("virtual camera notifications off: " + why);
}

Cancellable CrossProcessVirtualCameraChannel::observeNotification(const std::string& name, std::function<void()> handler) {
  // Without a listener an empty Cancellable comes back and the handler is dropped.
  if (!listener_) return {};
  return listener_->observe(name, std::move(handler));
}

}  // namespace cw
