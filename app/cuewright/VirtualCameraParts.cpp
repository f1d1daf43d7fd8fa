/*
 * Builds the virtual camera's pieces in one pass: the providers folder and lock file under the
 * runtime folder, then one of two request back-ends, picked by whether a systemd user manager
 * answers, the socket system object over the providers folder, the device source and the probe. If
 * the runtime folder cannot be opened or the providers folder cannot be made, providers stays
 * empty and the error is logged, yet every part is still built over that empty path. Only the
 * direct back-end's system object gets a launch callback.
 */
#include "app/cuewright/VirtualCameraParts.h"

#include <cstdlib>

#include "app/capture/virtualcamera/ExtensionLocation.h"
#include "app/capture/virtualcamera/ExtensionManager.h"
#include "app/capture/virtualcamera/SystemdExtensionRequests.h"
#include "platform/foundation/Log.h"
#include "platform/vcam/RuntimeFolder.h"

namespace cw {

namespace {

// Built on first use and kept for the whole process, so every log line shares one category.
const Logger& vcamLog() {
  static const Logger log(kAppLogSubsystem, "VirtualCamera");
  return log;
}

}  // namespace

VirtualCameraParts::VirtualCameraParts(Scheduler& mainQueue, std::function<bool()> cameraAuthorized,
                                       std::function<std::vector<std::string>()> cameraNames)
    : channel(mainQueue) {
  const std::string id = ExtensionManager::kExtensionIdentifier;
  std::string why;
  std::filesystem::path lockFile;
  // lockFile stays empty unless the runtime folder opens; only the direct back-end uses it.
  if (auto root = vcam::RuntimeFolder::open(&why)) {
    if (auto p = vcam::RuntimeFolder::ensureBelow(*root, "vcam/providers", &why)) providers = *p;
    lockFile = vcam::RuntimeFolder::vcamFolder(*root) / (id + ".lock");
  }
  // why holds the message of whichever step failed.
  if (providers.empty()) vcamLog().error("virtual camera off: " + why);

  const std::filesystem::path app = currentExecutable();
  const auto extension = locateBesideApp(app, id);
  // A missing extension is logged, not fatal; both configs then receive the empty optional.
  if (!extension) vcamLog().info("no camera extension beside the application: it cannot be installed");
  const vcam::ExtensionRegistry registry(vcam::ExtensionRegistry::defaultFolder());

  if (SystemdExtensionRequests::userManagerAnswers(std::getenv("XDG_RUNTIME_DIR"))) {
    vcamLog().info("camera extension requests: systemd user units");
    requests = std::make_unique<SystemdExtensionRequests>(SystemdExtensionRequests::Config{
        registry, extension, CW_APP_VERSION, SystemdExtensionRequests::defaultUnitFolder(),
        SystemdExtensionRequests::systemctl()});
    system = std::make_unique<vcam::SocketSystemObject>(providers, "cuewright");
  } else {
    vcamLog().info("camera extension requests: started by the application (no systemd user manager)");
    auto d = std::make_unique<DirectExtensionRequests>(
        DirectExtensionRequests::Config{registry, extension, CW_APP_VERSION, lockFile});
    // direct points into the object that requests owns, so it lives exactly as long as requests;
    // on the systemd path it stays null.
    direct = d.get();
    requests = std::move(d);
    // The callback reaches direct through this when it runs, so it relies on these parts staying
    // at this address.
    system = std::make_unique<vcam::SocketSystemObject>(providers, "cuewright",
                                                        [this, id] { direct->launchIfRegistered(id); });
  }

  devices = std::make_unique<VirtualCameraDeviceSource>(providers);
  const auto tool = locateBesideApp(app, "cuewright-extctl");
  // names is called when the probe asks, not here; an empty function falls back to devices, built
  // just above. Without a tool beside the application, the bare name is passed.
  probe = std::make_unique<LinuxCameraExtensionProbe>(LinuxCameraExtensionProbe::Config{
      std::move(cameraAuthorized),
      [this, names = std::move(cameraNames)] { return names ? names() : devices->deviceNames(); },
      tool ? *tool : std::filesystem::path("cuewright-extctl")});
}

}  // namespace cw
