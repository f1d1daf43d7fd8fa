// SinkStreamConnector: the application's end of the virtual camera. So far it follows the
// extension's notifications (another application started or stopped reading the virtual
// camera) and asks the channel to connect; finding the input stream and sending frames come
// with the sink-stream connector's own work.
//
//   SinkStreamConnector sink(mainQueue, channel);
//   sink.observeExternalStream([&] { recording.setIsExpanded(true); }, [] {});
//   bool keepCamera = sink.isExternalAppStreaming();
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "app/capture/VirtualCameraChannel.h"
#include "platform/foundation/Scheduler.h"

namespace cw {

class SinkStreamConnector {
 public:
  SinkStreamConnector(Scheduler& mainQueue, VirtualCameraChannel& channel);
  SinkStreamConnector(const SinkStreamConnector&) = delete;
  SinkStreamConnector& operator=(const SinkStreamConnector&) = delete;

  // Stores the callbacks (replacing earlier ones); the first call also registers for the two
  // notifications, so each notification runs its callback once however often this is called.
  void observeExternalStream(std::function<void()> onStarted, std::function<void()> onStopped);
  // Asks the channel to find the extension's input stream and connect.
  void connect();

  // Another application reads the virtual camera (false at every launch).
  [[nodiscard]] bool isExternalAppStreaming() const { return isExternalAppStreaming_; }

  // The notification handlers: set the flag, then post the callback to the main queue.
  void handleStreamStarted();
  void handleStreamStopped();

 private:
  Scheduler& mainQueue_;
  VirtualCameraChannel& channel_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  bool isExternalAppStreaming_ = false;
  bool isObserving_ = false;
  std::function<void()> onExternalStreamStarted_;
  std::function<void()> onExternalStreamStopped_;
};

}  // namespace cw
