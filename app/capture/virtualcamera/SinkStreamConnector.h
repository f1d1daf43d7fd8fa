// SinkStreamConnector: the application's end of the virtual camera. It finds the extension's
// device (the first whose name holds "cuewright") and its input stream (the first whose name
// holds "Input") through the system object, starts the stream, and enqueues the frames the
// frame path gives it, one at a time: a frame that arrives while the previous one is still in
// flight is dropped where it is sent, and the 61st drop in a row forces a reconnection; so is
// one that arrives while a discovery pass waits, so nothing piles up behind the extension. It also follows the
// extension's two notifications through a flag and two callbacks.
//
//   SinkStreamConnector sink(mainQueue, connectionQueue, channel, system);
//   sink.observeExternalStream([&] { ... }, [] {});
//   sink.connect();                              // when the virtual camera is switched on
//   sink.send(frame);                            // every 1280 x 720 frame while it is on
//
// connect() and send() may be called from any thread and return at once: the work runs on
// the connection queue ("com.cuewright.sinkConnection"). The rest is main-thread only.
// Blocks posted to the connection queue hold the connector weakly; when it goes, its
// notification registrations, callbacks and queue callback go with it.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "app/capture/devices/CameraImage.h"
#include "app/capture/virtualcamera/VirtualCameraChannel.h"
#include "app/capture/virtualcamera/VirtualCameraFrameSink.h"
#include "platform/foundation/Observable.h"
#include "platform/foundation/Scheduler.h"
#include "platform/vcam/SystemObject.h"

namespace cw {

class SinkStreamConnector final : public VirtualCameraFrameSink {
 public:
  static constexpr int kMaxRetries = 5;
  static constexpr int kMaxDroppedBeforeReconnect = 60;
  static constexpr int kFramesPerLogLine = 300;
  static constexpr const char* kDeviceWord = "cuewright";
  static constexpr const char* kInputStreamWord = "Input";
  static constexpr Duration kRetryDelay = std::chrono::milliseconds(500);

  SinkStreamConnector(Scheduler& mainQueue, Scheduler& connectionQueue, VirtualCameraChannel& channel,
                      vcam::SystemObject& system);
  ~SinkStreamConnector() override;
  SinkStreamConnector(const SinkStreamConnector&) = delete;
  SinkStreamConnector& operator=(const SinkStreamConnector&) = delete;

  // Stores the callbacks (replacing earlier ones); the first call also registers for the two
  // notifications, so each notification runs its callback once however often this is called.
  void observeExternalStream(std::function<void()> onStarted, std::function<void()> onStopped);
  // Posts a discovery pass, unless one is pending already.
  void connect();
  // Posts the frame's enqueueing, or drops it at once (see above). The frame must live in a
  // memory file (PixelBuffer memfd).
  void send(CameraImageRef frame) override;

  // Another application reads the virtual camera (false at every launch).
  [[nodiscard]] bool isExternalAppStreaming() const { return isExternalAppStreaming_; }

  // The notification handlers: set the flag, then post the callback to the main queue.
  void handleStreamStarted();
  void handleStreamStopped();

  // What the connection queue knows, read there (tests read it once the queue is idle).
  struct Counters {
    bool isConnected = false;
    bool readyToEnqueue = false;
    int retries = 0;
    long framesSent = 0;
    int droppedFrames = 0;
    vcam::ObjectID sinkDeviceID = vcam::kNoObject;
    vcam::ObjectID sinkStreamID = vcam::kNoObject;
    bool discoveryPending = false;
    // Dropped at send while a pass was pending or running, or the last frame not yet taken on.
    long droppedWhileBusy = 0;
  };
  [[nodiscard]] Counters counters() const;

 private:
  struct Core;
  Scheduler& mainQueue_;
  std::shared_ptr<Core> core_;
  VirtualCameraChannel& channel_;
  // Posted callbacks run only while the connector lives.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  bool isExternalAppStreaming_ = false;
  bool isObserving_ = false;
  std::function<void()> onExternalStreamStarted_;
  std::function<void()> onExternalStreamStopped_;
  std::vector<Cancellable> registrations_;
};

}  // namespace cw
