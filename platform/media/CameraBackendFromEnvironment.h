// makeCameraBackend: the camera backend CUEWRIGHT_CAMERA picks: "synthetic" (with optional
// cameras, see SyntheticCameraSetup) gives synthetic cameras; anything else, or no variable,
// the machine's V4L2 cameras. A synthetic request that is not understood is logged under
// "Camera" and gives the one default synthetic camera.
//
//   std::unique_ptr<CameraBackend> cams = makeCameraBackend(std::getenv(kCameraEnvironmentVariable));
#pragma once

#include <memory>

#include "platform/media/CameraBackend.h"
#include "platform/media/SyntheticCamera.h"

namespace cw {

// `value` may be null (the variable is not set). Any thread; never blocks.
[[nodiscard]] std::unique_ptr<CameraBackend> makeCameraBackend(
    const char* value, SyntheticCamera::Pacing pacing = SyntheticCamera::Pacing::realTime);

}  // namespace cw
