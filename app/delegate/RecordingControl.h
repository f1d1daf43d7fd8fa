// RecordingControl: what the application delegate uses of the recording model, its
// enhancement model and the virtual camera's stream notifications.
//
//   recording.linkServices();
//   recording.observeExternalStream([] { ... }, [] { ... });
//   if (eyelineOn) recording.startEyeline();
//
// Main thread; never blocks.
#pragma once

#include <functional>

namespace cw {

class RecordingControl {
 public:
  virtual ~RecordingControl() = default;
  // Hands the enhancement model and the sink stream connector to the recording model.
  virtual void linkServices() = 0;
  // Both callbacks run on the main queue; later calls replace earlier callbacks.
  virtual void observeExternalStream(std::function<void()> onStarted, std::function<void()> onStopped) = 0;
  [[nodiscard]] virtual bool virtualCameraEnabled() const = 0;
  [[nodiscard]] virtual bool isExpanded() const = 0;
  virtual void setIsExpanded(bool v) = 0;
  virtual void setIsEyelineActive(bool v) = 0;
  virtual void startEyeline() = 0;
  virtual void stopSessionIfIdle() = 0;
};

}  // namespace cw
