#include "app/capture/devices/CaptureDevice.h"

#include <algorithm>
#include <cctype>

namespace cw {

bool isOwnVirtualCameraName(const std::string& localizedName) {
  std::string lower = localizedName;
  // ASCII lowering gives the same answer as full case mapping here: no other character
  // lower-cases to a lone letter of "cuewright".
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("cuewright") != std::string::npos;
}

bool isOwnVirtualCamera(const CaptureDevice& device) { return isOwnVirtualCameraName(device.localizedName); }

}  // namespace cw
