// V4l2CameraBackend: the cameras on the machine's V4L2 video nodes (/dev/video*, in number
// order), each asked for its capabilities with the query and enumeration ioctls and mapped by
// describeV4l2Camera; metadata and output nodes are left out. Access is refused only when
// camera nodes exist and none can be opened for lack of permission; a machine with no camera
// lists none and refuses nothing.
//
//   V4l2CameraBackend cams;
//   for (const auto& c : cams.discoverCameras()) std::cout << c->localizedName();
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/media/CameraBackend.h"
#include "platform/media/V4l2Camera.h"
#include "platform/media/V4l2Capabilities.h"
#include "platform/media/detail/DeviceRegistry.h"

namespace cw {

class V4l2CameraBackend final : public CameraBackend {
 public:
  struct Options {
    std::filesystem::path deviceFolder = "/dev";
    std::filesystem::path byIdFolder = "/dev/v4l/by-id";
  };

  V4l2CameraBackend();
  explicit V4l2CameraBackend(Options options);

  // Blocks while each node is asked (briefly).
  [[nodiscard]] std::vector<std::shared_ptr<CameraDevice>> discoverCameras() override;
  [[nodiscard]] std::shared_ptr<CameraDevice> camera(const std::string& uniqueID) const override {
    return registry_.find(uniqueID);
  }
  [[nodiscard]] bool probeAccess() override;
  [[nodiscard]] std::string name() const override { return "V4L2"; }

  // The driver answers of every node at the last discovery, cameras or not.
  [[nodiscard]] std::vector<V4l2Capabilities> capabilityTables() const;

  // The video nodes in the folder ("video" and a number), in number order.
  [[nodiscard]] static std::vector<std::filesystem::path> videoNodes(const std::filesystem::path& folder);
  // Asks one node; none when it cannot be opened (errno in `openError`) or is no V4L2 node.
  [[nodiscard]] static std::optional<V4l2Capabilities> queryCapabilities(const std::filesystem::path& node,
                                                                         int* openError = nullptr);

 private:
  Options options_;
  detail::DeviceRegistry<CameraDevice> registry_;
  mutable std::mutex tablesMutex_;
  std::vector<V4l2Capabilities> tables_;
};

}  // namespace cw
