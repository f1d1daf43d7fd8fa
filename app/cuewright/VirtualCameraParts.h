// VirtualCameraParts: the concrete pieces of the virtual camera on this desktop: the runtime
// folder's providers, the registrations, the request back-end (systemd user units where a
// user manager answers, else the direct one, which starts the registered extension when
// discovery finds no live provider), the system object the connector uses, the notification
// channel, the virtual camera's devices and the extension manager's probe.
//
//   VirtualCameraParts vcam(mainQueue, [&] { return granted(); }, [&] { return cameraNames(); });
//   SinkStreamConnector sink(mainQueue, connectionQueue, vcam.channel, *vcam.system);
//
// Main thread.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/capture/virtualcamera/CrossProcessVirtualCameraChannel.h"
#include "app/capture/virtualcamera/DirectExtensionRequests.h"
#include "app/capture/virtualcamera/ExtensionRequests.h"
#include "app/capture/virtualcamera/LinuxCameraExtensionProbe.h"
#include "app/capture/virtualcamera/VirtualCameraDeviceSource.h"
#include "platform/foundation/Scheduler.h"
#include "platform/vcam/SocketSystemObject.h"

namespace cw {

struct VirtualCameraParts {
  VirtualCameraParts(Scheduler& mainQueue, std::function<bool()> cameraAuthorized,
                     // Every camera the discovery lists, the virtual camera's included; none:
                     // the virtual camera's devices alone.
                     std::function<std::vector<std::string>()> cameraNames);

  std::filesystem::path providers;
  std::unique_ptr<ExtensionRequests> requests;
  DirectExtensionRequests* direct = nullptr;  // the direct back-end, when it is the one
  std::unique_ptr<vcam::SocketSystemObject> system;
  CrossProcessVirtualCameraChannel channel;
  std::unique_ptr<VirtualCameraDeviceSource> devices;
  std::unique_ptr<LinuxCameraExtensionProbe> probe;
};

}  // namespace cw
