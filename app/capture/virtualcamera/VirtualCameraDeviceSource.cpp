#include "app/capture/virtualcamera/VirtualCameraDeviceSource.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/vcam/ProviderConnection.h"

namespace cw {

std::vector<CaptureDevice> VirtualCameraDeviceSource::devices() const {
  std::vector<std::filesystem::path> sockets;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
    struct stat st {};
    if (entry.path().extension() == ".sock" && ::lstat(entry.path().c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
      sockets.push_back(entry.path());
  }
  std::sort(sockets.begin(), sockets.end());
  std::vector<CaptureDevice> out;
  for (const auto& path : sockets) {
    auto conn = vcam::ProviderConnection::open(path, "cuewright");
    if (!conn) continue;
    std::vector<vcam::DeviceDescription> list;
    if (conn->listDevices(list) == vcam::Status::ok) {
      for (const auto& d : list) out.push_back({kIDPrefix + conn->providerIdentifier() + ":" + d.name, d.name, CaptureDeviceKind::externalCamera});
    }
    conn->close();
  }
  return out;
}

std::vector<std::string> VirtualCameraDeviceSource::deviceNames() const {
  std::vector<std::string> names;
  for (const auto& d : devices()) names.push_back(d.localizedName);
  return names;
}

std::vector<FrameRateRange> VirtualCameraDeviceSource::frameRateRanges(const std::string& uniqueID) const {
  if (uniqueID.rfind(kIDPrefix, 0) != 0) return {};
  return {{kFrameRate, kFrameRate}};
}

}  // namespace cw
