/*
 * Mirrors the output camera onto a v4l2loopback device, if one with the expected card name and
 * output capability exists. Frames reach a writer thread that keeps only the newest, converts it
 * from BGRA to YUYV and writes it to the device. When the device reports reader counts, a watcher
 * thread turns each change between none and some into a start or stop of the output stream, posted
 * on the client queue with the bridge's own client as the reader, so frames arrive through that
 * client. Without reader reports, a timer pulls the output stream's current buffer or a
 * placeholder once per frame duration. Destruction stops the timer or watcher, then posts the
 * client's departure.
 */
#include "extension/V4l2LoopbackBridge.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "extension/ExtensionContract.h"
#include "extension/ExtensionLog.h"
#include "extension/Placeholder.h"
#include "platform/vcam/HostClock.h"
#include "platform/vcam/UniqueFd.h"

namespace cw::extension {

bool isLoopbackCameraCard(std::string_view card, std::uint32_t capabilities) {
  // The kernel pads the card name with zeros.
  const std::size_t end = card.find('\0');
  if (end != std::string_view::npos) card = card.substr(0, end);
  // Both the name and the output capability are required, so a capture-only device with the same
  // name is refused.
  return card == kLoopbackCardName && (capabilities & V4L2_CAP_VIDEO_OUTPUT) != 0;
}

v4l2_format loopbackOutputFormat() {
  v4l2_format f{};
  f.type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
  f.fmt.pix.width = kFrameWidth;
  f.fmt.pix.height = kFrameHeight;
  f.fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
  f.fmt.pix.field = V4L2_FIELD_NONE;
  // YUYV packs two pixels in four bytes, so a row is width × 2 bytes: 1280 wide gives 2560 per
  // line, and 2560 × 720 = 1,843,200 bytes per image.
  f.fmt.pix.bytesperline = kFrameWidth * 2;
  f.fmt.pix.sizeimage = kFrameWidth * 2 * kFrameHeight;
  f.fmt.pix.colorspace = V4L2_COLORSPACE_SRGB;
  return f;
}

std::optional<std::uint32_t> loopbackReaderCount(const v4l2_event& event) {
  if (event.type != kLoopbackClientUsageEvent) return std::nullopt;
  std::uint32_t count;
  // The count is the first four bytes of the event payload, copied out to avoid an unaligned or
  // aliased read.
  std::memcpy(&count, event.u.data, sizeof(count));
  return count;
}

v4l2_event_subscription loopbackReaderSubscription() {
  v4l2_event_subscription sub{};
  sub.type = kLoopbackClientUsageEvent;
  // Without it a reader that is already there when we subscribe is never counted.
  sub.flags = V4L2_EVENT_SUB_FL_SEND_INITIAL;
  return sub;
}

YuyvConverter::YuyvConverter(int width, int height) : width_(width), height_(height) {
  context_ = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUYV422, SWS_BILINEAR, nullptr,
                            nullptr, nullptr);
}

YuyvConverter::~YuyvConverter() { sws_freeContext(context_); }

bool YuyvConverter::convert(const PixelBuffer& frame, std::vector<std::uint8_t>& out) {
  // Refuses frames of any other size; the context was made for exactly width × height.
  if (!context_ || frame.width() != width_ || frame.height() != height_) return false;
  out.resize(static_cast<std::size_t>(width_) * height_ * 2);
  const std::uint8_t* src[4] = {frame.row(0), nullptr, nullptr, nullptr};
  const int srcStride[4] = {static_cast<int>(frame.stride()), 0, 0, 0};
  std::uint8_t* dst[4] = {out.data(), nullptr, nullptr, nullptr};
  const int dstStride[4] = {width_ * 2, 0, 0, 0};
  // Success means sws_scale reported the full output height written.
  return sws_scale(context_, src, srcStride, 0, height_, dst, dstStride) == height_;
}

std::optional<std::filesystem::path> V4l2LoopbackBridge::findDevice(const std::filesystem::path& devFolder) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(devFolder, ec)) {
    const std::string name = entry.path().filename().string();
    // rfind at position 0 is a prefix test: only names starting with "video" are tried.
    if (name.rfind("video", 0) != 0) continue;
    // Opened non-blocking just to query it; the descriptor closes when fd leaves scope, match or
    // not.
    vcam::UniqueFd fd(::open(entry.path().c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (!fd) continue;
    v4l2_capability cap{};
    if (::ioctl(fd.get(), VIDIOC_QUERYCAP, &cap) != 0) continue;
    // device_caps describes this node when the driver sets V4L2_CAP_DEVICE_CAPS; otherwise the
    // whole-device capabilities are used.
    const std::uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    const std::string_view card(reinterpret_cast<const char*>(cap.card), sizeof(cap.card));
    if (isLoopbackCameraCard(card, caps)) return entry.path();
  }
  return std::nullopt;
}

namespace {

// A /dev/video* loopback device.
class V4l2Device final : public LoopbackDevice {
 public:
  explicit V4l2Device(vcam::UniqueFd fd) : fd_(std::move(fd)) {}
  bool subscribeReaderCount() override {
    v4l2_event_subscription sub = loopbackReaderSubscription();
    return ::ioctl(fd_.get(), VIDIOC_SUBSCRIBE_EVENT, &sub) == 0;
  }
  std::optional<std::uint32_t> waitReaderCount(int wakeFd) override {
    for (;;) {
      pollfd fds[2] = {{fd_.get(), POLLPRI, 0}, {wakeFd, POLLIN, 0}};
      // No timeout: the call waits until an event is pending, the wake descriptor is signalled or
      // poll fails; EINTR simply retries.
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return std::nullopt;
      }
      // Any activity on the wake descriptor ends the wait, which ends the watcher loop.
      if (fds[1].revents) return std::nullopt;
      if (fds[0].revents & (POLLERR | POLLNVAL)) return std::nullopt;
      v4l2_event event{};
      // A failed dequeue, or an event of another type below, is skipped and the wait starts again.
      if (::ioctl(fd_.get(), VIDIOC_DQEVENT, &event) != 0) continue;
      if (auto count = loopbackReaderCount(event)) return count;
    }
  }
  bool write(const std::vector<std::uint8_t>& frame) override {
    return ::write(fd_.get(), frame.data(), frame.size()) >= 0;
  }

 private:
  vcam::UniqueFd fd_;
};

// Writes the newest frame it was given on a thread of its own, so the tick never waits for
// the conversion.
class LoopbackWriter {
 public:
  // thread_ is the last member, so it starts only after the mutex, condition and slot it uses are
  // built.
  explicit LoopbackWriter(std::shared_ptr<LoopbackDevice> device)
      : device_(std::move(device)), thread_([this] { run(); }) {}
  // Setting the flag under the lock means the thread cannot miss it between its check and its
  // wait; join then waits for a conversion in progress.
  ~LoopbackWriter() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  void offer(PixelBufferRef frame) {
    {
      std::lock_guard lock(mutex_);
      // Overwrites any frame not yet taken, so a slow conversion drops frames rather than queueing
      // them.
      next_ = std::move(frame);
    }
    wake_.notify_all();
  }

 private:
  void run() {
    YuyvConverter converter(kFrameWidth, kFrameHeight);
    // Reused across frames; after the first resize it keeps its size.
    std::vector<std::uint8_t> yuyv;
    bool reported = false;
    for (;;) {
      PixelBufferRef frame;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || next_; });
        // Stopping is checked first, so a frame still waiting at shutdown is dropped.
        if (stopping_) return;
        frame = std::move(next_);
        next_.reset();
      }
      if (!converter.convert(*frame, yuyv)) continue;
      // Only the first failed write is logged, so a device that keeps refusing writes gives one
      // line, not one per frame.
      if (!device_->write(yuyv) && !reported) {
        reported = true;
        extensionLog().error(std::string("Writing to the v4l2loopback device failed: ") + std::strerror(errno));
      }
    }
  }

  std::shared_ptr<LoopbackDevice> device_;
  std::mutex mutex_;
  std::condition_variable wake_;
  PixelBufferRef next_;
  bool stopping_ = false;
  std::thread thread_;
};

// The output stream may still hold this reader for a tick after the bridge has gone (its
// departure is posted to the client queue), so it holds the writer weakly.
class LoopbackClient final : public vcam::Client {
 public:
  explicit LoopbackClient(std::weak_ptr<LoopbackWriter> writer) : vcam::Client(0), writer_(std::move(writer)) {}
  void deliverFrame(const vcam::FrameDescription&, const PixelBufferRef& frame) override {
    if (auto writer = writer_.lock()) writer->offer(frame);
  }
  void requestBuffer(const std::string&, std::uint64_t) override {}

 private:
  std::weak_ptr<LoopbackWriter> writer_;
};

class DeviceBridge final : public V4l2LoopbackBridge {
 public:
  DeviceBridge(std::shared_ptr<LoopbackDevice> loopback, DeviceSource& device, Scheduler& clientQueue,
               vcam::FrameTimerFactory& timers, Clock& clock)
      : loopback_(loopback), writer_(std::make_shared<LoopbackWriter>(loopback)), device_(device), clientQueue_(clientQueue) {
    client_ = std::make_shared<LoopbackClient>(writer_);
    if (loopback_->subscribeReaderCount()) {
      // One picture now, so that the device offers itself to readers (a module made with
      // exclusive_caps shows a capture device only once something was written); then frames
      // only while someone reads.
      if (auto placeholder = makePlaceholderPixelBuffer(placeholders_)) writer_->offer(std::move(placeholder));
      // The eventfd exists only to wake the watcher's poll at destruction.
      wake_.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
      watcher_ = std::thread([this] { watchReaders(); });
    } else {
      // No reader reports: frames at 30 a second from a timer of our own, nothing posted.
      timer_ = timers.make("com.cuewright.loopbackTimer");
      timer_->start(vcam::hostTimeOf(clock.now()), {kFrameDurationValue, kFrameDurationTimescale}, [this] {
        // The tick pulls from the output stream's source directly, not through the client, so it
        // runs whether or not anyone reads.
        PixelBufferRef frame = device_.streamSource()->currentPixelBuffer();
        if (!frame) frame = makePlaceholderPixelBuffer(placeholders_);
        if (frame) writer_->offer(frame);
      });
    }
  }
  ~DeviceBridge() override {
    // The timer is cancelled first, since its callback uses this object's members.
    if (timer_) timer_->cancel();
    if (watcher_.joinable()) {
      const std::uint64_t one = 1;
      // Writing 1 makes the eventfd readable, so waitReaderCount returns nothing and watchReaders
      // ends before the join.
      [[maybe_unused]] const ssize_t n = ::write(wake_.get(), &one, sizeof(one));
      watcher_.join();
    }
    auto output = device_.streamSource()->stream();
    // Output and client are captured by value because the bridge is gone when the queue runs the
    // task; writer_ is destroyed after this body, and its destructor joins the writer thread.
    auto client = client_;
    // Stopped for the bridge as for any reader, on the client queue, before the queue goes.
    clientQueue_.post([output, client] { output->clientGone(client); });
  }
  // True only when the watcher thread was started, that is when the subscription succeeded.
  [[nodiscard]] bool countsReaders() const override { return watcher_.joinable(); }

 private:
  void watchReaders() {
    bool reading = false;
    while (auto count = loopback_->waitReaderCount(wake_.get())) {
      // Only a change between no readers and some is posted: counts 1 then 2 post one start, and a
      // later 0 posts one stop.
      const bool now = *count > 0;
      if (now == reading) continue;
      reading = now;
      auto output = device_.streamSource()->stream();
      auto client = client_;
      // Start and stop go through the client queue, where the framework's stream calls run, with
      // the bridge's client as the reader.
      clientQueue_.post([output, client, now] {
        if (now) output->start(client);
        else output->stop(client);
      });
    }
  }

  std::shared_ptr<LoopbackDevice> loopback_;
  std::shared_ptr<LoopbackWriter> writer_;
  DeviceSource& device_;
  Scheduler& clientQueue_;
  std::shared_ptr<LoopbackClient> client_;
  vcam::UniqueFd wake_;
  std::thread watcher_;
  PixelBufferPool placeholders_{kFrameWidth, kFrameHeight, PixelBuffer::Backing::heap, 2};
  std::unique_ptr<vcam::FrameTimer> timer_;
};

}  // namespace

std::unique_ptr<V4l2LoopbackBridge> V4l2LoopbackBridge::start(std::shared_ptr<LoopbackDevice> loopback,
                                                              DeviceSource& device, Scheduler& clientQueue,
                                                              vcam::FrameTimerFactory& timers, Clock& clock) {
  // A null device gives no bridge.
  if (!loopback) return nullptr;
  return std::make_unique<DeviceBridge>(std::move(loopback), device, clientQueue, timers, clock);
}

std::unique_ptr<V4l2LoopbackBridge> V4l2LoopbackBridge::startIfPresent(DeviceSource& device, Scheduler& clientQueue,
                                                                       vcam::FrameTimerFactory& timers, Clock& clock) {
  const auto path = findDevice();
  if (!path) {
    extensionLog().info("No v4l2loopback device named cuewright Camera: the camera is seen only through the runtime folder");
    return nullptr;
  }
  // Reopened without O_NONBLOCK and kept for the bridge's lifetime; findDevice's descriptor was
  // closed after the query.
  vcam::UniqueFd fd(::open(path->c_str(), O_RDWR | O_CLOEXEC));
  v4l2_format format = loopbackOutputFormat();
  // A failed open or format set ends here, with the error from errno logged.
  if (!fd || ::ioctl(fd.get(), VIDIOC_S_FMT, &format) != 0) {
    extensionLog().error("Cannot set up " + path->string() + ": " + std::strerror(errno));
    return nullptr;
  }
  auto bridge = start(std::make_shared<V4l2Device>(std::move(fd)), device, clientQueue, timers, clock);
  extensionLog().info("Writing frames to " + path->string() +
                      (bridge->countsReaders() ? "; its readers count as readers, frames go only to them"
                                               : "; it reports no readers (v4l2loopback before 0.13): frames go "
                                                 "there 30 times a second and its readers are not counted"));
  return bridge;
}

}  // namespace cw::extension
