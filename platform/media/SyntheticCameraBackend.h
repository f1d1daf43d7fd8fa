// SyntheticCameraBackend: the cameras CUEWRIGHT_CAMERA=synthetic asks for (SyntheticCameraSetup),
// each a SyntheticCamera of kind external with the id "synthetic-N" (N from 1, in order), every
// size at every rate range, the first size active. Tests reach the cameras for stepping and
// failure injection.
//
//   SyntheticCameraBackend backend({SyntheticCameraSetup{}}, SyntheticCamera::Pacing::stepped);
//   backend.syntheticCamera(0)->step();
//   backend.removeCamera("synthetic-1");   // it disappears
#pragma once

#include <atomic>
#include <vector>

#include "platform/media/CameraBackend.h"
#include "platform/media/SyntheticCamera.h"
#include "platform/media/SyntheticCameraSetup.h"

namespace cw {

class SyntheticCameraBackend final : public CameraBackend {
 public:
  SyntheticCameraBackend(const std::vector<SyntheticCameraSetup>& setups, SyntheticCamera::Pacing pacing);

  // Never blocks.
  [[nodiscard]] std::vector<std::shared_ptr<CameraDevice>> discoverCameras() override;
  [[nodiscard]] std::shared_ptr<CameraDevice> camera(const std::string& uniqueID) const override;
  [[nodiscard]] bool probeAccess() override { return !accessRefused_; }
  [[nodiscard]] std::string name() const override { return "synthetic"; }

  // The n-th camera it was set up with, connected or not; null past the end.
  [[nodiscard]] std::shared_ptr<SyntheticCamera> syntheticCamera(std::size_t n) const;
  // The camera disappears: it is no longer listed and stops working.
  void removeCamera(const std::string& uniqueID);
  // Failure injection: the access probe refuses.
  void setAccessRefused(bool refused) { accessRefused_ = refused; }

  // The description a setup gives the camera with that id. Pure.
  [[nodiscard]] static CameraDescription describe(const SyntheticCameraSetup& setup, std::string uniqueID);

 private:
  std::vector<std::shared_ptr<SyntheticCamera>> cameras_;
  std::atomic<bool> accessRefused_{false};
};

}  // namespace cw
