// V4l2LoopbackBridge: where an administrator has made a v4l2loopback device whose card name is
// "cuewright Camera", the extension also writes its frames there, as YUYV 4:2:2 1280 x 720
// (the format browsers and video-call programs take), so programs that only read V4L2 devices
// see the camera. It never loads kernel modules. Where the module reports its readers
// (the client-usage event), they count as readers of the output stream: the stream starts and
// stops for them and the notifications are posted. Where it does not, the bridge writes frames
// at 30 a second from its own timer and posts nothing.
//
//   auto bridge = V4l2LoopbackBridge::startIfPresent(deviceSource, clientQueue, timers, clock);
//   // null: no such device (logged once)
#pragma once

#include <linux/videodev2.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "extension/DeviceSource.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Scheduler.h"
#include "platform/media/PixelBuffer.h"
#include "platform/vcam/FrameTimer.h"

struct SwsContext;

namespace cw::extension {

inline constexpr const char* kLoopbackCardName = "cuewright Camera";
// v4l2loopback's event with the number of readers (its first private event).
inline constexpr std::uint32_t kLoopbackClientUsageEvent = V4L2_EVENT_PRIVATE_START;

// The device is ours: card name "cuewright Camera" and it takes output.
[[nodiscard]] bool isLoopbackCameraCard(std::string_view card, std::uint32_t capabilities);
// The output format the bridge sets: YUYV, 1280 x 720, progressive, sRGB.
[[nodiscard]] v4l2_format loopbackOutputFormat();
// The readers an event reports, when it is the client-usage event.
[[nodiscard]] std::optional<std::uint32_t> loopbackReaderCount(const v4l2_event& event);

// BGRA to YUYV 4:2:2 with libswscale.
class YuyvConverter {
 public:
  YuyvConverter(int width, int height);
  ~YuyvConverter();
  YuyvConverter(const YuyvConverter&) = delete;
  YuyvConverter& operator=(const YuyvConverter&) = delete;
  // Fills `out` with width x height x 2 bytes; false for a frame of another size.
  bool convert(const PixelBuffer& frame, std::vector<std::uint8_t>& out);

 private:
  int width_;
  int height_;
  SwsContext* context_ = nullptr;
};

class V4l2LoopbackBridge {
 public:
  // The first /dev/video* device that is ours, or nullopt.
  [[nodiscard]] static std::optional<std::filesystem::path> findDevice(const std::filesystem::path& devFolder = "/dev");
  // Null when there is no such device or it cannot be set up (logged).
  [[nodiscard]] static std::unique_ptr<V4l2LoopbackBridge> startIfPresent(DeviceSource& device, Scheduler& clientQueue,
                                                                          vcam::FrameTimerFactory& timers, Clock& clock);
  virtual ~V4l2LoopbackBridge() = default;
};

}  // namespace cw::extension
