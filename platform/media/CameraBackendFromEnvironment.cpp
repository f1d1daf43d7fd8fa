#include "platform/media/CameraBackendFromEnvironment.h"

#include "platform/foundation/Log.h"
#include "platform/media/SyntheticCameraBackend.h"
#include "platform/media/SyntheticCameraSpec.h"
#include "platform/media/V4l2CameraBackend.h"

namespace cw {

std::unique_ptr<CameraBackend> makeCameraBackend(const char* value, SyntheticCamera::Pacing pacing) {
  if (!value || !asksForSyntheticCameras(value)) return std::make_unique<V4l2CameraBackend>();
  SyntheticCameraSpecResult spec = parseSyntheticCameraSpec(value);
  if (!spec.error.empty()) {
    Logger(kAppLogSubsystem, "Camera")
        .error(std::string(kCameraEnvironmentVariable) + ": " + spec.error + "; using one synthetic camera");
    spec.cameras = {SyntheticCameraSpec{}};
  }
  return std::make_unique<SyntheticCameraBackend>(spec.cameras, pacing);
}

}  // namespace cw
