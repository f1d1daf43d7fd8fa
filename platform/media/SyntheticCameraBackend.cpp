/*
 * Builds one SyntheticCamera per setup and serves them as a camera backend; removed cameras stay
 * in the list but are hidden from lookups.
 */
#include "platform/media/SyntheticCameraBackend.h"

namespace cw {

SyntheticCameraBackend::SyntheticCameraBackend(const std::vector<SyntheticCameraSetup>& setups,
                                               SyntheticCamera::Pacing pacing) {
  // Ids count from 1: the first setup becomes synthetic-1.
  for (std::size_t i = 0; i < setups.size(); ++i)
    cameras_.push_back(
        std::make_shared<SyntheticCamera>(describe(setups[i], "synthetic-" + std::to_string(i + 1)), pacing));
}

CameraDescription SyntheticCameraBackend::describe(const SyntheticCameraSetup& setup, std::string uniqueID) {
  CameraDescription d;
  d.uniqueID = std::move(uniqueID);
  d.localizedName = setup.name;
  d.kind = CaptureDeviceKind::externalCamera;
  const CameraPixelFormat pixels = setup.mjpeg ? CameraPixelFormat::mjpeg : CameraPixelFormat::bgra;
  // Every size gets the same pixel format and the setup's frame-rate ranges; the first size is the
  // active format.
  for (const auto& [w, h] : setup.sizes) d.formats.push_back(CameraFormat{pixels, w, h, setup.ranges});
  d.activeFormat = 0;
  return d;
}

std::vector<std::shared_ptr<CameraDevice>> SyntheticCameraBackend::discoverCameras() {
  std::vector<std::shared_ptr<CameraDevice>> out;
  for (const auto& c : cameras_)
    if (c->isConnected()) out.push_back(c);
  return out;
}

std::shared_ptr<CameraDevice> SyntheticCameraBackend::camera(const std::string& uniqueID) const {
  for (const auto& c : cameras_)
    if (c->uniqueID() == uniqueID && c->isConnected()) return c;
  return nullptr;
}

std::shared_ptr<SyntheticCamera> SyntheticCameraBackend::syntheticCamera(std::size_t n) const {
  // By position, disappeared cameras included; null past the end.
  return n < cameras_.size() ? cameras_[n] : nullptr;
}

void SyntheticCameraBackend::removeCamera(const std::string& uniqueID) {
  // Each camera with that id disappears but stays in cameras_, so positions for syntheticCamera()
  // do not shift.
  for (const auto& c : cameras_)
    if (c->uniqueID() == uniqueID) c->disappear();
}

}  // namespace cw
