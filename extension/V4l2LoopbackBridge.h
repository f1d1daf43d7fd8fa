// V4l2LoopbackBridge: where an administrator has made a v4l2loopback device whose card name is
// "cuewright Camera", the extension also writes its frames there, as YUYV 4:2:2 1280 x 720
// (the format browsers and video-call programs take), so programs that only read V4L2 devices
// see the camera. It never loads kernel modules. Where the module reports its readers
// (the client-usage event of v4l2loopback 0.13 and later), they count as readers of the output
// stream: the stream starts and stops for them, the notifications are posted, and frames are
// written only while someone reads (one at the start, so that the device offers a picture to
// open). Where it does not (0.12 and earlier, Debian 12's 0.12.7 among them), the bridge writes
// frames at 30 a second from its own timer and posts nothing.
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
// v4l2loopback's event with the number of readers, { __u32 count }, in the module's own
// private range.
inline constexpr std::uint32_t kLoopbackClientUsageEvent = V4L2_EVENT_PRIVATE_START + 0x08E00000 + 1;

// The device is ours: card name "cuewright Camera" and it takes output.
[[nodiscard]] bool isLoopbackCameraCard(std::string_view card, std::uint32_t capabilities);
// The output format the bridge sets: YUYV, 1280 x 720, progressive, sRGB.
[[nodiscard]] v4l2_format loopbackOutputFormat();
// The readers an event reports, when it is the client-usage event.
[[nodiscard]] std::optional<std::uint32_t> loopbackReaderCount(const v4l2_event& event);
// The subscription to that event, with the count as it is now sent at once.
[[nodiscard]] v4l2_event_subscription loopbackReaderSubscription();

// The loopback device as the bridge uses it; the real one is a /dev/video* device.
class LoopbackDevice {
 public:
  virtual ~LoopbackDevice() = default;
  // Whether the module reports its readers (the subscription took). Called once, first.
  virtual bool subscribeReaderCount() = 0;
  // The next reader count; nullopt once `wakeFd` is readable or the device fails. Blocks.
  virtual std::optional<std::uint32_t> waitReaderCount(int wakeFd) = 0;
  // One YUYV frame.
  virtual bool write(const std::vector<std::uint8_t>& frame) = 0;
};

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
  // The bridge over `loopback`, already set up for output.
  [[nodiscard]] static std::unique_ptr<V4l2LoopbackBridge> start(std::shared_ptr<LoopbackDevice> loopback,
                                                                 DeviceSource& device, Scheduler& clientQueue,
                                                                 vcam::FrameTimerFactory& timers, Clock& clock);
  virtual ~V4l2LoopbackBridge() = default;
  // Whether the device reports its readers (and so frames go only to them).
  [[nodiscard]] virtual bool countsReaders() const = 0;
};

}  // namespace cw::extension
