// V4l2CameraMapping: from a V4L2 node's driver answers to a camera: only nodes that capture
// video and stream (metadata and output nodes are no cameras); the card name as the name; the
// /dev/v4l/by-id link name as the unique id, else the bus info, else the node; built-in when the
// bus is the machine's own board ("platform:"), else external; YUYV, NV12 and MJPEG formats
// with each size's frame-rate ranges (a discrete interval is a range of one rate); the current
// format active.
//
//   std::optional<CameraDescription> d = describeV4l2Camera(caps);
//   if (!d) ...   // not a camera
//
// Pure; any thread.
#pragma once

#include <optional>
#include <vector>

#include "platform/media/CameraDevice.h"
#include "platform/media/V4l2Capabilities.h"

namespace cw {

[[nodiscard]] bool isV4l2VideoCaptureNode(const V4l2Capabilities& caps);
// The converted pixel format of a fourcc; none for those this side cannot convert.
[[nodiscard]] std::optional<CameraPixelFormat> cameraPixelFormat(std::uint32_t fourcc);
[[nodiscard]] std::uint32_t v4l2Fourcc(CameraPixelFormat format);
// The ranges of one size's interval answers, in the driver's order, repeats left out.
[[nodiscard]] std::vector<FrameRateRange> frameRateRanges(const std::vector<V4l2FrameInterval>& intervals);
[[nodiscard]] std::optional<CameraDescription> describeV4l2Camera(const V4l2Capabilities& caps);

}  // namespace cw
