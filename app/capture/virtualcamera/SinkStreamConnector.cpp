/*
 * Connects the application to the extension's sink stream. It keeps all connection state in a
 * shared Core, and every discovery, connection and enqueue step runs there on the connection
 * queue. The path is connect(), then requestDiscovery, findDevice, findSinkStream and
 * startSinkStream; frames take send(), then mayPost on the caller's thread, then enqueue on the
 * queue. A stall goes through reconnect and back into findDevice. Atomic flags are the only state
 * shared with the sending thread. Posted blocks hold Core weakly, so a block that runs after Core
 * is gone does nothing.
 */
#include "app/capture/virtualcamera/SinkStreamConnector.h"

#include <atomic>
#include <string>

#include "platform/foundation/Log.h"
#include "platform/vcam/HostClock.h"

namespace cw {

namespace {

const Logger& sinkLog() {
  static const Logger log(kAppLogSubsystem, "SinkStream");
  return log;
}

// Formats a status as its numeric code for log lines.
std::string code(vcam::Status s) { return std::to_string(vcam::statusCode(s)); }

}  // namespace

// Everything the connection queue touches, shared with the blocks posted there.
struct SinkStreamConnector::Core : std::enable_shared_from_this<Core> {
  // Both references are held, not owned; the queue and the system object must outlive every block
  // that still holds this Core.
  Core(Scheduler& queue, vcam::SystemObject& sys) : connectionQueue(queue), system(sys) {}

  Scheduler& connectionQueue;
  vcam::SystemObject& system;
  vcam::ObjectID sinkStreamID = vcam::kNoObject;
  vcam::ObjectID sinkDeviceID = vcam::kNoObject;
  std::shared_ptr<vcam::BufferQueue> sinkQueue;
  // Written on the connection queue; send() reads it to drop frames behind a buffer in flight.
  std::atomic<bool> isConnected{false};
  std::atomic<bool> readyToEnqueue{false};
  // Failed device searches since the last successful connection; only startSinkStream resets it.
  int retries = 0;
  long framesSent = 0;
  // In a row while a buffer is in flight; counted where send() drops them.
  std::atomic<int> droppedFrames{0};
  // Dropped because the queue was busy: a pass pending or running, or the last frame's
  // hand-off not yet begun.
  std::atomic<long> droppedWhileBusy{0};
  // A pass posted or scheduled and not yet begun: at most one.
  std::atomic<bool> discoveryPending{false};
  std::atomic<bool> discovering{false};
  // A hand-off (or a forced reconnection) posted and not yet begun: at most one.
  std::atomic<bool> handOffPosted{false};
  // The give-up line is said once per give-up.
  std::atomic<bool> gaveUpLogged{false};

  // The exchange keeps at most one pass queued. A second request made before the pass begins is
  // absorbed by the first.
  void requestDiscovery() {
    if (discoveryPending.exchange(true)) return;
    std::weak_ptr<Core> weak = weak_from_this();
    connectionQueue.post([weak] {
      if (auto self = weak.lock()) self->findDevice();
    });
  }

  // discovering is raised before discoveryPending is cleared, so mayPost never sees both flags
  // down while a pass is starting.
  void findDevice() {
    discovering.store(true);
    discoveryPending.store(false);
    findDeviceNow();
    discovering.store(false);
  }

  void findDeviceNow() {
    // A pass that finds the stream already connected does nothing and schedules no retry.
    if (isConnected) return;
    system.setAllowScreenCaptureDevices(1);
    std::uint32_t bytes = 0;
    // The device list is read in two steps: its size in bytes first, then the list of that size.
    if (vcam::Status s = system.devicesSize(bytes); s != vcam::Status::ok) {
      sinkLog().error("Failed to get devices size: " + code(s));
      return;
    }
    std::vector<vcam::ObjectID> devices;
    if (vcam::Status s = system.devices(bytes, devices); s != vcam::Status::ok) {
      sinkLog().error("Failed to get devices: " + code(s));
      return;
    }
    // The first device whose name contains kDeviceWord wins. The pass ends there even if the
    // stream steps fail, and those failures schedule no retry; the next pass comes from connect()
    // or from enqueue while still disconnected.
    for (vcam::ObjectID device : devices) {
      std::string name;
      if (system.name(device, name) != vcam::Status::ok) continue;
      if (name.find(kDeviceWord) == std::string::npos) continue;
      sinkLog().info("Found cuewright Camera device: " + name);
      findSinkStream(device);
      return;
    }
    // With kMaxRetries 5 and kRetryDelay 500 ms, failed passes 1 to 5 each schedule another pass.
    // The 6th failure gives up, so there are six passes over about 2.5 s.
    ++retries;
    if (retries > kMaxRetries) {
      if (!gaveUpLogged.exchange(true))
        sinkLog().error("Could not find cuewright camera after " + std::to_string(kMaxRetries) + " attempts");
      return;
    }
    sinkLog().info("cuewright camera not found, retrying (" + std::to_string(retries) + "/" +
                   std::to_string(kMaxRetries) + ")...");
    // A pass requested meanwhile, for example by enqueue, stands in for the retry, so the two are
    // never both queued.
    if (discoveryPending.exchange(true)) return;
    std::weak_ptr<Core> weak = weak_from_this();
    connectionQueue.postAfter(kRetryDelay, [weak] {
      if (auto self = weak.lock()) self->findDevice();
    });
  }

  void findSinkStream(vcam::ObjectID device) {
    // The device ID is recorded before its streams are read and stays set even when no input
    // stream is found.
    sinkDeviceID = device;
    std::uint32_t bytes = 0;
    std::vector<vcam::ObjectID> streams;
    if (system.streamsSize(device, bytes) != vcam::Status::ok || system.streams(device, bytes, streams) != vcam::Status::ok)
      return;
    for (vcam::ObjectID stream : streams) {
      std::string name;
      if (system.name(stream, name) != vcam::Status::ok) continue;
      if (name.find(kInputStreamWord) == std::string::npos) continue;
      sinkLog().info("Found sink stream: " + name);
      startSinkStream(stream);
      return;
    }
    sinkLog().error("No sink stream found on cuewright camera device");
  }

  void startSinkStream(vcam::ObjectID stream) {
    sinkStreamID = stream;
    // The queue's callback re-arms sending when it fires; it holds Core weakly so it cannot keep
    // it alive.
    std::weak_ptr<Core> weak = weak_from_this();
    std::shared_ptr<vcam::BufferQueue> queue;
    const vcam::Status copied = system.copyBufferQueue(
        stream,
        [weak] {
          if (auto self = weak.lock()) self->readyToEnqueue.store(true);
        },
        queue);
    if (copied != vcam::Status::ok || !queue) {
      sinkLog().error("Failed to copy buffer queue: " + code(copied));
      return;
    }
    // The queue is kept from here on, even if starting the stream fails below; isConnected stays
    // false in that case.
    sinkQueue = std::move(queue);
    if (vcam::Status s = system.startStream(sinkDeviceID, stream); s != vcam::Status::ok) {
      sinkLog().error("Failed to start sink stream: " + code(s));
      return;
    }
    // Only a fully started stream counts as connected; the retry count and give-up line are
    // re-armed for the next loss.
    isConnected = true;
    readyToEnqueue.store(true);
    retries = 0;
    gaveUpLogged.store(false);
    sinkLog().info("Connected to sink stream and ready to send frames");
  }

  // Called on the sending thread: false drops the frame there, so nothing queues behind a
  // slow extension or a pass that waits for one.
  bool mayPost() {
    // While a pass is pending or running, or a hand-off is already posted, the frame is dropped
    // here and counted as busy. Nothing waits on the queue.
    if (discoveryPending.load() || discovering.load() || handOffPosted.load()) {
      droppedWhileBusy.fetch_add(1);
      return false;
    }
    // Connected, but the extension has not taken the last buffer. With kMaxDroppedBeforeReconnect
    // 60, drops 1 to 60 only return false, and the 61st posts a reconnection. From then on,
    // handOffPosted routes frames into the busy branch until reconnect runs.
    if (isConnected.load() && !readyToEnqueue.load()) {
      if (droppedFrames.fetch_add(1) + 1 > kMaxDroppedBeforeReconnect) {
        handOffPosted.store(true);
        std::weak_ptr<Core> weak = weak_from_this();
        connectionQueue.post([weak] {
          if (auto self = weak.lock()) self->reconnect();
        });
      }
      return false;
    }
    // Set here and cleared when the posted block starts, so at most one enqueue block is ever
    // queued.
    handOffPosted.store(true);
    return true;
  }

  void reconnect() {
    handOffPosted.store(false);
    // The extension took the buffer, or the connection was lost, between the post and now.
    if (!isConnected || readyToEnqueue.load()) return;  // taken meanwhile, or already gone
    sinkLog().error("Dropped " + std::to_string(droppedFrames.load()) + " frames, forcing reconnection");
    // The old connection goes first, so the extension takes the new one as its client.
    if (sinkQueue) sinkQueue->setAltered(nullptr);
    // The connection is closed only after the queue callback is detached, so it cannot fire into a
    // half-torn-down state.
    system.closeConnection(sinkStreamID);
    isConnected = false;
    sinkQueue.reset();
    readyToEnqueue.store(false);
    droppedFrames.store(0);
    // Runs the new pass directly on this queue rather than posting it.
    findDevice();
  }

  void enqueue(const CameraImageRef& frame) {
    handOffPosted.store(false);
    // While disconnected, every frame that gets this far asks for a pass and is then dropped.
    if (!isConnected) {
      requestDiscovery();
      return;
    }
    if (!sinkQueue || !readyToEnqueue.load()) return;
    // A frame with no memory file cannot be enqueued and is skipped without touching
    // readyToEnqueue.
    if (!frame || frame->memfd() < 0) return;  // no sample buffer can be made of it
    // The timestamp comes from the connection queue's own clock, converted to host time.
    const std::int64_t hostTime = vcam::hostTimeOf(connectionQueue.now());
    droppedFrames.store(0);
    // Cleared before the enqueue so only the queue callback re-arms sending. A failed enqueue
    // re-arms it at once, so the next frame is tried.
    readyToEnqueue.store(false);
    if (vcam::Status s = sinkQueue->enqueue(frame, hostTime); s != vcam::Status::ok) {
      sinkLog().error("Enqueue failed: " + code(s));
      readyToEnqueue.store(true);
      return;
    }
    ++framesSent;
    // With kFramesPerLogLine 300, this logs at 300, 600, 900 and so on.
    if (framesSent % kFramesPerLogLine == 0)
      sinkLog().info("Sent " + std::to_string(framesSent) + " frames to virtual camera");
  }

  // The connector is going: nothing may call back into it.
  void release() {
    // The block owns Core strongly, so Core outlives the connector until the queue callback is
    // detached on the queue's own thread.
    connectionQueue.post([self = shared_from_this()] {
      if (self->sinkQueue) self->sinkQueue->setAltered(nullptr);
    });
  }
};

SinkStreamConnector::SinkStreamConnector(Scheduler& mainQueue, Scheduler& connectionQueue,
                                         VirtualCameraChannel& channel, vcam::SystemObject& system)
    : mainQueue_(mainQueue), core_(std::make_shared<Core>(connectionQueue, system)), channel_(channel) {}

// alive_ goes first, so main-queue callbacks already posted skip. Then the registrations go, so
// the handlers that capture this stop. Finally release detaches the queue callback.
SinkStreamConnector::~SinkStreamConnector() {
  alive_.reset();
  registrations_.clear();
  onExternalStreamStarted_ = nullptr;
  onExternalStreamStopped_ = nullptr;
  core_->release();
}

void SinkStreamConnector::observeExternalStream(std::function<void()> onStarted, std::function<void()> onStopped) {
  onExternalStreamStarted_ = std::move(onStarted);
  onExternalStreamStopped_ = std::move(onStopped);
  // Callbacks are replaced on every call, but the registrations happen once, so each notification
  // never runs a handler twice.
  if (isObserving_) return;
  isObserving_ = true;
  registrations_.push_back(channel_.observeNotification(kStreamStartedName, [this] { handleStreamStarted(); }));
  registrations_.push_back(channel_.observeNotification(kStreamStoppedName, [this] { handleStreamStopped(); }));
}

void SinkStreamConnector::connect() {
  core_->gaveUpLogged.store(false);
  core_->requestDiscovery();
}

void SinkStreamConnector::send(CameraImageRef frame) {
  // mayPost runs on the caller's thread; when it refuses, the frame is released here without any
  // queue traffic.
  if (!core_->mayPost()) return;
  std::weak_ptr<Core> weak = core_;
  core_->connectionQueue.post([weak, frame = std::move(frame)] {
    if (auto core = weak.lock()) core->enqueue(frame);
  });
}

void SinkStreamConnector::handleStreamStarted() {
  isExternalAppStreaming_ = true;
  if (!onExternalStreamStarted_) return;
  std::weak_ptr<int> weak = alive_;
  // The callback is copied into the block, so replacing it later does not change one already
  // posted.
  mainQueue_.post([weak, callback = onExternalStreamStarted_] {
    if (weak.lock()) callback();
  });
}

void SinkStreamConnector::handleStreamStopped() {
  isExternalAppStreaming_ = false;
  if (!onExternalStreamStopped_) return;
  std::weak_ptr<int> weak = alive_;
  mainQueue_.post([weak, callback = onExternalStreamStopped_] {
    if (weak.lock()) callback();
  });
}

SinkStreamConnector::Counters SinkStreamConnector::counters() const {
  const Core& c = *core_;
  // retries, framesSent and the two IDs are plain fields written on the connection queue. Together
  // they are consistent only when read there or once the queue is idle.
  return {c.isConnected.load(), c.readyToEnqueue.load(), c.retries, c.framesSent, c.droppedFrames.load(),
          c.sinkDeviceID, c.sinkStreamID, c.discoveryPending.load(), c.droppedWhileBusy.load()};
}

}  // namespace cw
