/*
 * Registers once for the extension's two notifications. Each handler sets isExternalAppStreaming_
 * and posts whichever callback is stored at that moment to the main queue. Because
 * observeExternalStream only swaps the stored callbacks on later calls, the latest pair is the one
 * that runs. Each handler holds a weak copy of alive_ and becomes a no-op once this object is
 * gone.
 */
#include "app/capture/SinkStreamConnector.h"

namespace cw {

SinkStreamConnector::SinkStreamConnector(Scheduler& mainQueue, VirtualCameraChannel& channel)
    : mainQueue_(mainQueue), channel_(channel) {}

void SinkStreamConnector::observeExternalStream(std::function<void()> onStarted, std::function<void()> onStopped) {
  onExternalStreamStarted_ = std::move(onStarted);
  onExternalStreamStopped_ = std::move(onStopped);
  // Registering again would add a second handler, and each notification would then post its
  // callback twice.
  if (isObserving_) return;
  isObserving_ = true;
  std::weak_ptr<int> weak = alive_;
  channel_.observeNotification(kStreamStartedName, [this, weak] {
    if (weak.lock()) handleStreamStarted();
  });
  channel_.observeNotification(kStreamStoppedName, [this, weak] {
    if (weak.lock()) handleStreamStopped();
  });
}

void SinkStreamConnector::connect() { channel_.connect(); }

void SinkStreamConnector::handleStreamStarted() {
  isExternalAppStreaming_ = true;
  if (onExternalStreamStarted_) mainQueue_.post(onExternalStreamStarted_);
}

void SinkStreamConnector::handleStreamStopped() {
  isExternalAppStreaming_ = false;
  if (onExternalStreamStopped_) mainQueue_.post(onExternalStreamStopped_);
}

}  // namespace cw
