/*
 * Streams a V4L2 capture node into BGRA PixelBuffers that go to a FrameHandler. All streaming
 * state sits in one Stream owned by stream_ under mutex_. openStream builds it step by step: open
 * the node, create the eventfd, set format and rate, request buffers, map and queue each buffer,
 * start streaming, then launch the capture thread. closeStream just destroys it, and the
 * destructor wakes and joins the thread before undoing the other steps in reverse. The thread
 * polls the node and the eventfd, dequeues a buffer, converts it into a pooled frame, requeues the
 * buffer and only then calls the handler. Starting, stopping and a configuration change each close
 * any open stream first.
 */
#include "platform/media/V4l2Camera.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/media/FrameConverter.h"
#include "platform/media/V4l2CameraMapping.h"

namespace cw {

namespace {

// The count asked for; the driver may grant another, and fewer than two is refused.
constexpr unsigned kBufferCount = 4;
// On a timeout the thread just loops; stopping is signalled through the eventfd, not through the
// timeout.
constexpr int kPollTimeoutMs = 1000;

const Logger& cameraLog() {
  static const Logger log(kAppLogSubsystem, "Camera");
  return log;
}

// Retries calls that a signal interrupted.
int xioctl(int fd, unsigned long request, void* arg) {
  int r;
  do r = ::ioctl(fd, request, arg);
  while (r == -1 && errno == EINTR);
  return r;
}

// Must be called before anything else can overwrite errno.
std::string errnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

struct V4l2Camera::Stream {
  // -1 marks a descriptor that was never opened, so destroying a Stream that openStream abandoned
  // part way undoes only the steps that were done.
  int fd = -1;
  int wake = -1;
  // Address and length of each mapped driver buffer, at the driver's buffer index.
  std::vector<std::pair<void*, std::size_t>> maps;
  bool streaming = false;
  int width = 0;
  int height = 0;
  std::size_t bytesPerLine = 0;
  std::unique_ptr<FrameConverter> converter;
  std::unique_ptr<PixelBufferPool> pool;
  std::thread thread;

  ~Stream() {
    // The thread is stopped first, because it still reads fd and the maps.
    if (thread.joinable()) {
      const std::uint64_t one = 1;
      (void)!::write(wake, &one, sizeof one);
      thread.join();
    }
    // STREAMOFF takes every buffer back from the driver before the maps go.
    if (streaming) {
      int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      xioctl(fd, VIDIOC_STREAMOFF, &type);
    }
    for (auto& [addr, length] : maps) ::munmap(addr, length);
    if (fd >= 0) {
      // Requesting zero buffers releases the driver's buffers, so a later open can set a new
      // format.
      v4l2_requestbuffers none{};
      none.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      none.memory = V4L2_MEMORY_MMAP;
      xioctl(fd, VIDIOC_REQBUFS, &none);
      ::close(fd);
    }
    if (wake >= 0) ::close(wake);
  }
};

V4l2Camera::V4l2Camera(CameraDescription description, std::filesystem::path node)
    : CameraDevice(std::move(description)), node_(std::move(node)) {}

// Joins the capture thread before the members it reads are destroyed.
V4l2Camera::~V4l2Camera() { stopStreaming(); }

std::string V4l2Camera::inputError() const {
  {
    std::lock_guard lock(mutex_);
    // While streaming, the node is not opened a second time and no error is reported.
    if (stream_) return {};  // open already
  }
  const int fd = ::open(node_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  // The text names the node and the reason, for example a refused permission.
  if (fd < 0) return errnoText(node_.c_str());
  ::close(fd);
  return {};
}

// Checks only that the node exists.
bool V4l2Camera::canLock() const { return ::access(node_.c_str(), F_OK) == 0; }

bool V4l2Camera::isStreaming() const {
  std::lock_guard lock(mutex_);
  return stream_ != nullptr;
}

bool V4l2Camera::startStreaming(FrameHandler handler) {
  std::lock_guard lock(mutex_);
  // Any current stream is closed first, even when the new handler turns out to be empty.
  closeStream();
  if (!handler) return false;
  handler_ = std::move(handler);
  if (openStream()) return true;
  // After a failed open no handler is kept, so nothing stays half started.
  handler_ = nullptr;
  return false;
}

void V4l2Camera::stopStreaming() {
  std::lock_guard lock(mutex_);
  closeStream();
  handler_ = nullptr;
}

void V4l2Camera::configurationDidChange() {
  std::lock_guard lock(mutex_);
  // Without a stream there is nothing to do; the next start reads the active format anyway.
  if (!stream_) return;
  // The driver takes a new format or rate only while its buffers are released.
  closeStream();
  // If reopening fails, stream_ stays null, so the camera reports that it is not streaming, and
  // handler_ is kept.
  if (!openStream()) cameraLog().error("Camera \"" + localizedName() + "\" did not restart after a format change");
}

void V4l2Camera::closeStream() { stream_.reset(); }

// Each failure returns false and lets s go out of scope, so ~Stream undoes whatever was already
// set up.
bool V4l2Camera::openStream() {
  const auto format = activeFormat();
  if (!format) {
    cameraLog().error("Camera \"" + localizedName() + "\" has no format this program can convert");
    return false;
  }
  auto s = std::make_unique<Stream>();
  // Logs the failure with the node path and returns false, so "return fail(...)" ends openStream.
  auto fail = [&](const std::string& why) {
    cameraLog().error("Camera \"" + localizedName() + "\" (" + node_.string() + "): " + why);
    return false;
  };
  s->fd = ::open(node_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (s->fd < 0) return fail(errnoText("open"));
  s->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (s->wake < 0) return fail(errnoText("eventfd"));

  v4l2_format fmt{};
  fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  fmt.fmt.pix.width = static_cast<std::uint32_t>(format->width);
  fmt.fmt.pix.height = static_cast<std::uint32_t>(format->height);
  fmt.fmt.pix.pixelformat = v4l2Fourcc(format->pixelFormat);
  fmt.fmt.pix.field = V4L2_FIELD_ANY;
  if (xioctl(s->fd, VIDIOC_S_FMT, &fmt) < 0) return fail(errnoText("VIDIOC_S_FMT"));
  // S_FMT writes back what the driver chose, which may differ from the request. The converter uses
  // that choice and size, and frames smaller than 2x2 are refused.
  const auto actual = cameraPixelFormat(fmt.fmt.pix.pixelformat);
  if (!actual || fmt.fmt.pix.width < 2 || fmt.fmt.pix.height < 2) return fail("the driver chose a format it cannot convert");
  s->width = static_cast<int>(fmt.fmt.pix.width);
  s->height = static_cast<int>(fmt.fmt.pix.height);
  // The driver's row stride, which may be wider than the pixels and is given to the converter.
  s->bytesPerLine = fmt.fmt.pix.bytesperline;

  // The frame duration asked for, else the format's fastest rate.
  v4l2_streamparm parm{};
  parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  const FrameDuration d = activeMinFrameDuration();
  if (d.isValid()) {
    // timeperframe is seconds per frame, taken as value over timescale.
    parm.parm.capture.timeperframe.numerator = static_cast<std::uint32_t>(d.value);
    parm.parm.capture.timeperframe.denominator = static_cast<std::uint32_t>(d.timescale);
  } else if (format->maxFrameRate() > 0) {
    parm.parm.capture.timeperframe.numerator = 1000;
    // Fallback example: a fastest rate of 29.97 gives 1000/29970 seconds per frame.
    parm.parm.capture.timeperframe.denominator = static_cast<std::uint32_t>(std::lround(format->maxFrameRate() * 1000));
  }
  // A zero denominator means no rate was chosen, so S_PARM is skipped; a refused rate is only
  // logged, and streaming goes on.
  if (parm.parm.capture.timeperframe.denominator != 0 && xioctl(s->fd, VIDIOC_S_PARM, &parm) < 0)
    cameraLog().info("Camera \"" + localizedName() + "\" keeps its frame rate: " + errnoText("VIDIOC_S_PARM"));

  v4l2_requestbuffers req{};
  req.count = kBufferCount;
  req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  req.memory = V4L2_MEMORY_MMAP;
  if (xioctl(s->fd, VIDIOC_REQBUFS, &req) < 0) return fail(errnoText("VIDIOC_REQBUFS"));
  // The driver may lower the count.
  if (req.count < 2) return fail("the driver offers fewer than two buffers");
  for (std::uint32_t i = 0; i < req.count; ++i) {
    v4l2_buffer buf{};
    buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buf.memory = V4L2_MEMORY_MMAP;
    buf.index = i;
    if (xioctl(s->fd, VIDIOC_QUERYBUF, &buf) < 0) return fail(errnoText("VIDIOC_QUERYBUF"));
    void* addr = ::mmap(nullptr, buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, s->fd, buf.m.offset);
    if (addr == MAP_FAILED) return fail(errnoText("mmap"));
    // Recorded before queueing, so the destructor unmaps this buffer even if QBUF fails.
    s->maps.emplace_back(addr, buf.length);
    // Every buffer is queued so the driver can fill it as soon as streaming starts.
    if (xioctl(s->fd, VIDIOC_QBUF, &buf) < 0) return fail(errnoText("VIDIOC_QBUF"));
  }
  int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (xioctl(s->fd, VIDIOC_STREAMON, &type) < 0) return fail(errnoText("VIDIOC_STREAMON"));
  // Set only once STREAMON succeeded, so the destructor sends STREAMOFF only then.
  s->streaming = true;
  s->converter = std::make_unique<FrameConverter>(*actual, s->width, s->height);
  s->pool = std::make_unique<PixelBufferPool>(s->width, s->height);

  Stream* raw = s.get();
  // The thread gets its own copies of the handler and the name, so it never reads handler_, which
  // changes under mutex_.
  FrameHandler handler = handler_;
  const std::string name = localizedName();
  // The thread ends before the camera goes (the stream is reset first), so it may ask the camera.
  s->thread = std::thread([this, raw, handler, name] {
    pollfd fds[2] = {{raw->fd, POLLIN, 0}, {raw->wake, POLLIN, 0}};
    for (;;) {
      const int n = ::poll(fds, 2, kPollTimeoutMs);
      if (n < 0 && errno == EINTR) continue;
      // A poll error other than EINTR, or a wake from the eventfd, ends the thread.
      if (n < 0 || (fds[1].revents & POLLIN)) return;
      if (n == 0) continue;
      // An error or hang-up on the node ends the thread with a log; stream_ stays set until the
      // camera is stopped or restarted.
      if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
        cameraLog().error("Camera \"" + name + "\" stopped delivering frames (disconnected?)");
        return;
      }
      v4l2_buffer buf{};
      buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      buf.memory = V4L2_MEMORY_MMAP;
      if (xioctl(raw->fd, VIDIOC_DQBUF, &buf) < 0) {
        // On the non-blocking node EAGAIN means no buffer was ready yet.
        if (errno == EAGAIN) continue;
        cameraLog().error("Camera \"" + name + "\": " + errnoText("VIDIOC_DQBUF"));
        return;
      }
      PixelBufferRef ready;
      // A bad index, an error flag or an empty buffer gives no frame, but the buffer is still
      // requeued below.
      if (buf.index < raw->maps.size() && !(buf.flags & V4L2_BUF_FLAG_ERROR) && buf.bytesused > 0) {
        // MJPEG decodes reduced when the consumers need less; other layouts stay full size.
        const FrameSize size = raw->converter->outputSize(frameSizeLimit());
        fitPool(raw->pool, size.width, size.height);
        // When the pool gives no frame, this capture is dropped.
        if (auto frame = raw->pool->take()) {
          const auto* data = static_cast<const std::uint8_t*>(raw->maps[buf.index].first);
          // bytesused is clamped to the mapped length before conversion.
          const std::size_t used = std::min<std::size_t>(buf.bytesused, raw->maps[buf.index].second);
          if (raw->converter->convert(data, used, raw->bytesPerLine, *frame)) {
            const bool monotonic =
                (buf.flags & V4L2_BUF_FLAG_TIMESTAMP_MASK) == V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC;
            // A monotonic stamp is turned into nanoseconds: 12 s and 500 µs gives 12000500000.
            // Otherwise the current host time is used.
            frame->setHostTime(monotonic ? HostTime(buf.timestamp.tv_sec) * 1'000'000'000 +
                                               HostTime(buf.timestamp.tv_usec) * 1000
                                         : hostTimeNow());
            ready = std::move(frame);
          }
        }
      }
      // The buffer goes back to the driver before the handler runs; if requeueing fails, the
      // thread ends.
      if (xioctl(raw->fd, VIDIOC_QBUF, &buf) < 0) {
        cameraLog().error("Camera \"" + name + "\": " + errnoText("VIDIOC_QBUF"));
        return;
      }
      // The handler runs on the capture thread, without mutex_.
      if (ready) handler(ready);
    }
  });
  // stream_ is set only after everything succeeded; the caller holds mutex_.
  stream_ = std::move(s);
  return true;
}

}  // namespace cw
