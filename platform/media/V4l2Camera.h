// V4l2Camera: a camera on a V4L2 video node. Streaming opens the node, sets the active format
// and frame duration, maps the driver's buffers (mmap streaming) and converts every frame to
// BGRA (FrameConverter) on a capture thread of its own, stamped with the driver's monotonic
// timestamp; MJPEG frames are decoded reduced while the consumers need less than the full
// picture (frameSizeLimit), the other layouts always full size. A new format or frame
// duration while streaming stops and restarts the stream; stopping closes the node, so the
// camera's light goes off and other programs can use it.
//
//   auto cam = std::make_shared<V4l2Camera>(description, "/dev/video0");
//   cam->startStreaming(handler);   // session queue; blocks while the node opens
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/media/CameraDevice.h"

namespace cw {

class V4l2Camera final : public CameraDevice {
 public:
  V4l2Camera(CameraDescription description, std::filesystem::path node);
  // Stops streaming.
  ~V4l2Camera() override;

  [[nodiscard]] const std::filesystem::path& node() const { return node_; }

  // Opens and closes the node to see that it can be used.
  [[nodiscard]] std::string inputError() const override;
  bool startStreaming(FrameHandler handler) override;
  void stopStreaming() override;
  [[nodiscard]] bool isStreaming() const override;

 protected:
  [[nodiscard]] bool canLock() const override;
  void configurationDidChange() override;

 private:
  struct Stream;
  // With mutex_ held.
  bool openStream();
  void closeStream();

  const std::filesystem::path node_;
  mutable std::mutex mutex_;
  FrameHandler handler_;
  std::unique_ptr<Stream> stream_;
};

}  // namespace cw
