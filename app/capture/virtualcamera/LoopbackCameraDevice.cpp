/*
 * True when some entry of the folder has a "name" file whose first line is kLoopbackCameraName. An
 * iteration error ends the search with false, and unreadable entries are skipped.
 */
#include "app/capture/virtualcamera/LoopbackCameraDevice.h"

#include <fstream>
#include <string>

namespace cw {

bool loopbackCameraExists(const std::filesystem::path& folder) {
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    std::ifstream file(it->path() / "name");
    std::string name;
    if (!std::getline(file, name)) continue;
    if (name == kLoopbackCameraName) return true;
  }
  return false;
}

}  // namespace cw
