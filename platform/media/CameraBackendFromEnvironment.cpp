/*
 * Chooses the camera backend from an environment value: V4L2 unless the value asks for synthetic
 * cameras, in which case the parsed camera list is used.
 */
#include "platform/media/CameraBackendFromEnvironment.h"

#include "platform/foundation/Log.h"
#include "platform/media/SyntheticCameraBackend.h"
#include "platform/media/SyntheticCameraSetup.h"
#include "platform/media/V4l2CameraBackend.h"

namespace cw {

std::unique_ptr<CameraBackend> makeCameraBackend(const char* value, SyntheticCamera::Pacing pacing) {
  if (!value || !asksForSyntheticCameras(value)) return std::make_unique<V4l2CameraBackend>();
  SyntheticCameraSetupResult setup = parseSyntheticCameraSetup(value);
  if (!setup.error.empty()) {
    Logger(kAppLogSubsystem, "Camera")
        .error(std::string(kCameraEnvironmentVariable) + ": " + setup.error + "; using one synthetic camera");
    // A synthetic request that fails to parse still gives synthetic cameras, one
    // default-constructed, rather than V4L2.
    setup.cameras = {SyntheticCameraSetup{}};
  }
  return std::make_unique<SyntheticCameraBackend>(setup.cameras, pacing);
}

}  // namespace cw
