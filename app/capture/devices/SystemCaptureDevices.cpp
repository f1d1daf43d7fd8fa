/*
 * Builds the recording model's camera list from two places: the camera backend's discovery and
 * each added source, taken in the order the sources were added. An id already collected is
 * skipped, and entries of microphone kind from sources are dropped. Built-in wide-angle cameras
 * are then moved ahead of all others. Microphones come straight from the microphone backend.
 * Frame-rate ranges for an id are asked of the backend first, then of the sources.
 */
#include "app/capture/devices/SystemCaptureDevices.h"

#include <algorithm>

namespace cw {

void SystemCaptureDevices::addSource(CaptureDeviceSource& source) {
  // Adding a source already held does nothing, so a source is asked only once per listing.
  if (std::find(sources_.begin(), sources_.end(), &source) == sources_.end()) sources_.push_back(&source);
}

void SystemCaptureDevices::removeSource(CaptureDeviceSource& source) {
  // Removes the source wherever it appears; a source that was never added leaves the list
  // unchanged.
  sources_.erase(std::remove(sources_.begin(), sources_.end(), &source), sources_.end());
}

std::vector<CaptureDevice> SystemCaptureDevices::videoDevices() {
  std::vector<CaptureDevice> all;
  // A linear search over what is collected so far. The backend's cameras go in first, so when a
  // source repeats a backend id, the backend's entry is kept.
  auto listed = [&all](const std::string& id) {
    return std::any_of(all.begin(), all.end(), [&](const CaptureDevice& d) { return d.uniqueID == id; });
  };
  for (const auto& camera : cameras_.discoverCameras())
    if (!listed(camera->uniqueID())) all.push_back({camera->uniqueID(), camera->localizedName(), camera->kind()});
  for (CaptureDeviceSource* source : sources_)
    for (CaptureDevice& d : source->videoDevices())
      if (!listed(d.uniqueID) && d.kind != CaptureDeviceKind::microphone) all.push_back(std::move(d));
  // The partition is stable, so each group keeps its discovery order: [external A, built-in B,
  // external C] becomes [B, A, C].
  std::stable_partition(all.begin(), all.end(),
                        [](const CaptureDevice& d) { return d.kind == CaptureDeviceKind::builtInWideAngleCamera; });
  return all;
}

std::vector<CaptureDevice> SystemCaptureDevices::audioDevices() {
  std::vector<CaptureDevice> out;
  for (const auto& mic : microphones_.discoverMicrophones())
    out.push_back({mic->uniqueID(), mic->localizedName(), CaptureDeviceKind::microphone});
  return out;
}

std::vector<FrameRateRange> SystemCaptureDevices::frameRateRanges(const std::string& uniqueID) const {
  // A camera the backend knows answers alone, even with no active format (empty ranges); the
  // sources are not asked then.
  if (auto camera = cameras_.camera(uniqueID)) {
    auto format = camera->activeFormat();
    return format ? format->frameRateRanges : std::vector<FrameRateRange>{};
  }
  for (CaptureDeviceSource* source : sources_) {
    auto ranges = source->frameRateRanges(uniqueID);
    // An empty answer means the source does not know the id, so the next source is tried; the
    // first non-empty answer wins.
    if (!ranges.empty()) return ranges;
  }
  return {};
}

}  // namespace cw
