// CameraDevice: one camera as discovery reports it: a stable unique id, the name shown to the
// user, its kind, the formats it delivers and the active one, locking for configuration, the
// active frame durations, and streaming of BGRA frames. Backends (V4L2, synthetic) derive from
// it; the capture session opens it through a device input.
//
//   if (camera->lockForConfiguration()) {
//     camera->setActiveMinFrameDuration({1, 30});   // may throw PlatformException
//     camera->unlockForConfiguration();
//   }
//   camera->startStreaming([](PixelBufferRef frame) { ... });   // on the backend's thread
//
// Any thread unless said otherwise; the session calls the streaming functions on its queue.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/CameraFormat.h"
#include "platform/media/CaptureDeviceKind.h"
#include "platform/media/CaptureSessionPreset.h"
#include "platform/media/PixelBuffer.h"

namespace cw {

struct CameraDescription {
  std::string uniqueID;       // stable across launches and reconnections
  std::string localizedName;  // shown to the user
  CaptureDeviceKind kind = CaptureDeviceKind::externalCamera;
  std::vector<CameraFormat> formats;
  std::size_t activeFormat = 0;  // index into formats
  friend bool operator==(const CameraDescription&, const CameraDescription&) = default;
};

class CameraDevice {
 public:
  // Runs on the backend's streaming thread, one frame at a time.
  using FrameHandler = std::function<void(PixelBufferRef)>;
  // Asked on the streaming thread before each frame is made: the most its consumers need.
  using FrameSizeLimitSource = std::function<FrameSizeLimit()>;

  explicit CameraDevice(CameraDescription description);
  virtual ~CameraDevice() = default;
  CameraDevice(const CameraDevice&) = delete;
  CameraDevice& operator=(const CameraDevice&) = delete;

  [[nodiscard]] const std::string& uniqueID() const { return description_.uniqueID; }
  [[nodiscard]] const std::string& localizedName() const { return description_.localizedName; }
  [[nodiscard]] CaptureDeviceKind kind() const { return description_.kind; }
  [[nodiscard]] const std::vector<CameraFormat>& formats() const { return description_.formats; }

  // None for a camera without a format this side can convert.
  [[nodiscard]] std::optional<CameraFormat> activeFormat() const;
  [[nodiscard]] std::size_t activeFormatIndex() const;
  // An index out of range is ignored. While streaming, the backend stops and restarts the
  // stream in the new format. Resets the frame durations to the format's own.
  void setActiveFormat(std::size_t index);
  // Whether the session may use the preset with this camera (a format serves it).
  [[nodiscard]] virtual bool supportsPreset(CaptureSessionPreset preset) const;

  // False when the device cannot be configured now (gone, or held by another lock).
  [[nodiscard]] bool lockForConfiguration();
  void unlockForConfiguration();
  [[nodiscard]] bool isLockedForConfiguration() const;
  // Require the lock and a valid duration, else throw PlatformException with a reason; a backend
  // may refuse the duration with its own PlatformException, with or without a reason. Nothing
  // changes when they throw. While streaming, the backend applies the new rate once, at the
  // unlock, whatever was set under the lock.
  void setActiveMinFrameDuration(FrameDuration duration);
  void setActiveMaxFrameDuration(FrameDuration duration);
  [[nodiscard]] FrameDuration activeMinFrameDuration() const;
  [[nodiscard]] FrameDuration activeMaxFrameDuration() const;

  // Empty when a device input can be made for it now, else the reason.
  [[nodiscard]] virtual std::string inputError() const { return {}; }
  // Session queue; blocks while the device opens. Frames flow to `handler` until stopStreaming.
  // False when it cannot be opened (the reason is logged).
  virtual bool startStreaming(FrameHandler handler) = 0;
  // Session queue; blocks until the device is closed and the handler has returned for the last
  // time. Does nothing when not streaming.
  virtual void stopStreaming() = 0;
  [[nodiscard]] virtual bool isStreaming() const = 0;

  // Where the backend learns, before each frame, how large a picture is needed at most; none
  // (or a source answering none): the full size. A backend reduces frames where that is cheap
  // (an MJPEG decode) and leaves them full size elsewhere. Any thread.
  void setFrameSizeLimitSource(FrameSizeLimitSource source);
  // What the source says now; none without one. The backend's streaming thread, per frame.
  [[nodiscard]] FrameSizeLimit frameSizeLimit() const;

 protected:
  // Whether a lock can be taken now; the backend's say.
  [[nodiscard]] virtual bool canLock() const { return true; }
  // Before a duration is stored; throw PlatformException to refuse it.
  virtual void willSetFrameDuration(FrameDuration) {}
  // After the active format changed, or at the unlock after frame durations changed; no lock
  // of this class is held.
  virtual void configurationDidChange() {}

 private:
  void setFrameDuration(FrameDuration duration, bool minimum);

  const CameraDescription description_;
  mutable std::mutex mutex_;
  std::size_t activeFormat_;
  bool locked_ = false;
  FrameDuration minDuration_;
  FrameDuration maxDuration_;
  bool durationChanged_ = false;  // under the configuration lock, not yet applied
  mutable std::mutex sizeLimitMutex_;
  FrameSizeLimitSource sizeLimitSource_;
};

}  // namespace cw
