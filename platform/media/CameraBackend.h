// CameraBackend: discovery of cameras and whether they may be used. V4l2CameraBackend runs
// unless CUEWRIGHT_CAMERA=synthetic picks SyntheticCameraBackend (makeCameraBackend).
//
//   auto cams = backend.discoverCameras();
//   std::shared_ptr<CameraDevice> cam = backend.camera(id);   // on the session queue
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/media/CameraDevice.h"

namespace cw {

class CameraBackend {
 public:
  virtual ~CameraBackend() = default;
  // Looks again; cameras seen before keep their objects. Blocks briefly (each device is asked).
  [[nodiscard]] virtual std::vector<std::shared_ptr<CameraDevice>> discoverCameras() = 0;
  // The camera with that id among the last discovered, else null. Any thread; never blocks.
  [[nodiscard]] virtual std::shared_ptr<CameraDevice> camera(const std::string& uniqueID) const = 0;
  // False when cameras exist and none can be opened for lack of permission. Blocks briefly.
  [[nodiscard]] virtual bool probeAccess() = 0;
  // "V4L2" or "synthetic", for the start-up line.
  [[nodiscard]] virtual std::string name() const = 0;
};

}  // namespace cw
