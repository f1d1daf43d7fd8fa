/*
 * Makes a synthetic camera's frames and hands them to one handler. mutex_ guards the stream, the
 * handler, the refused presets and the frame index; each frame is made under it, and the handler
 * is called after it is released. In real time a thread per stream paces frames on the steady
 * clock and stamps them with hostTimeNow(); stepped, step() stamps frame i with origin + (i −
 * firstIndex) × interval. Starting, a configuration change and disappearing each close any open
 * stream first, so there is at most one stream.
 */
#include "platform/media/SyntheticCamera.h"

#include <pthread.h>

#include <chrono>

#include "platform/media/PlatformException.h"
#include "platform/media/SyntheticFrame.h"

namespace cw {

namespace {

// Draws picture `index` with noise that differs from frame to frame, as a sensor's does; the
// same for every run.
void drawNoisyPicture(PixelBuffer& picture, std::uint64_t index, const PixelBuffer& background) {
  const int width = picture.width(), height = picture.height();
  drawSyntheticFrame(picture, index, background);
  // Seeded from the index alone, so picture i gets the same noise on every run; the xorshift steps
  // below give a fresh value for each byte.
  std::uint32_t state = 0x9E3779B9u ^ static_cast<std::uint32_t>(index * 2654435761u);
  constexpr int kSpan = 2 * SyntheticCamera::kMjpegNoise + 1;
  for (int y = 0; y < height; ++y) {
    std::uint8_t* p = picture.mutableRow(y);
    for (int x = 0; x < width * 4; ++x) {
      // Every fourth byte is alpha and keeps its value; only the three colour channels get noise.
      if (x % 4 == 3) continue;
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      // With kMjpegNoise 4, kSpan is 9 and the offset runs from −4 to +4; e.g. 253 plus 4 is 257,
      // clamped to 255 on the next line.
      const int v = p[x] + static_cast<int>(state % kSpan) - SyntheticCamera::kMjpegNoise;
      p[x] = static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
  }
}

}  // namespace

struct SyntheticCamera::Stream {
  int width = 0;
  int height = 0;
  std::int64_t intervalNs = 0;
  HostTime origin = 0;          // host time of the stream's first frame
  std::uint64_t firstIndex = 0; // frame index at the stream's start
  std::unique_ptr<PixelBufferPool> pool;
  std::shared_ptr<PixelBuffer> background;
  std::shared_ptr<MjpegReplay> replay;  // MJPEG formats only
  std::thread thread;
  std::mutex wakeMutex;
  std::condition_variable wake;
  bool stopping = false;
};

SyntheticCamera::SyntheticCamera(CameraDescription description, Pacing pacing)
    : CameraDevice(std::move(description)), pacing_(pacing) {}

SyntheticCamera::~SyntheticCamera() { stopStreaming(); }

void SyntheticCamera::setPresetRefused(CaptureSessionPreset preset, bool refused) {
  std::lock_guard lock(mutex_);
  if (refused) refused_.insert(preset);
  else refused_.erase(preset);
}

bool SyntheticCamera::supportsPreset(CaptureSessionPreset preset) const {
  {
    std::lock_guard lock(mutex_);
    if (refused_.count(preset)) return false;
  }
  return CameraDevice::supportsPreset(preset);
}

std::string SyntheticCamera::inputError() const {
  if (!connected_) return "the camera is no longer connected";
  if (inputCreationFails_) return "the synthetic camera refuses to make an input";
  return {};
}

void SyntheticCamera::willSetFrameDuration(FrameDuration) {
  switch (durationFault_.load()) {
    case DurationFault::none: return;
    case DurationFault::throwWithReason: throw PlatformException(kDurationFaultReason);
    case DurationFault::throwWithoutReason: throw PlatformException();
  }
}

double SyntheticCamera::currentFrameRate() const {
  const FrameDuration d = activeMinFrameDuration();
  // E.g. a minimum duration of 1/15 s gives 15; without one, the format's highest rate, then
  // kDefaultRate when that is zero or no format is active.
  if (d.isValid()) return 1.0 / d.seconds();
  const auto format = activeFormat();
  const double rate = format ? format->maxFrameRate() : 0;
  return rate > 0 ? rate : kDefaultRate;
}

void SyntheticCamera::disappear() {
  // Set before taking the lock, so step(), the capture thread and canLock() treat the camera as
  // gone at once.
  connected_ = false;
  std::unique_lock lock(mutex_);
  closeStream(lock);
  handler_ = nullptr;
}

bool SyntheticCamera::startStreaming(FrameHandler handler) {
  std::unique_lock lock(mutex_);
  if (!connected_ || !handler) return false;
  closeStream(lock);
  handler_ = std::move(handler);
  openStream(lock);
  return true;
}

void SyntheticCamera::stopStreaming() {
  std::unique_lock lock(mutex_);
  closeStream(lock);
  handler_ = nullptr;
}

bool SyntheticCamera::isStreaming() const {
  std::lock_guard lock(mutex_);
  return stream_ != nullptr;
}

void SyntheticCamera::configurationDidChange() {
  // A new format or rate: the stream starts over in it, as a real device's does.
  std::unique_lock lock(mutex_);
  if (!stream_) return;
  closeStream(lock);
  openStream(lock);
}

void SyntheticCamera::openStream(std::unique_lock<std::mutex>&) {
  auto s = std::make_unique<Stream>();
  const auto format = activeFormat();
  s->width = format ? format->width : 640;
  s->height = format ? format->height : 480;
  s->intervalNs = static_cast<std::int64_t>(1e9 / currentFrameRate());
  s->origin = hostTimeNow();
  // Frame indices carry on across restarts; stepped host times count from this stream's first
  // index.
  s->firstIndex = nextIndex_;
  s->pool = std::make_unique<PixelBufferPool>(s->width, s->height);
  s->background = PixelBuffer::make(s->width, s->height);
  if (s->background) drawSyntheticBackground(*s->background);
  if (format && format->pixelFormat == CameraPixelFormat::mjpeg && s->background) {
    // Kept per size in replays_ and built only the first time that size streams, so restarts reuse
    // it.
    auto& replay = replays_[{s->width, s->height}];
    if (!replay) {
      // One picture at a time: only the encoded frames stay in memory.
      replay = std::make_shared<MjpegReplay>();
      auto picture = PixelBuffer::make(s->width, s->height);
      for (int i = 0; picture && i < kMjpegPictures; ++i) {
        drawNoisyPicture(*picture, std::uint64_t(i), *s->background);
        if (!replay->append(*picture)) break;
      }
    }
    s->replay = replay;
    s->background.reset();  // the replay serves every frame
  }
  ++streamStarts_;
  stream_ = std::move(s);
  if (pacing_ == Pacing::realTime) {
    Stream* raw = stream_.get();
    // The thread holds a raw pointer; closeStream takes the stream out of stream_ before joining,
    // and run() stops once stream_ no longer points to it.
    raw->thread = std::thread([this, raw] { run(raw); });
    // Named, so that a profile tells the capture thread's work from the rest.
    pthread_setname_np(raw->thread.native_handle(), "cw-camera");
  }
}

void SyntheticCamera::closeStream(std::unique_lock<std::mutex>& lock) {
  if (!stream_) return;
  std::unique_ptr<Stream> s = std::move(stream_);
  {
    // Set under wakeMutex so the thread's wait predicate cannot miss it between checking and
    // sleeping.
    std::lock_guard wakeLock(s->wakeMutex);
    s->stopping = true;
  }
  s->wake.notify_all();
  if (s->thread.joinable()) {
    // The thread takes mutex_ to deliver; let it finish its frame.
    lock.unlock();
    // A handler that stops streaming runs on the capture thread, which cannot join itself, so the
    // thread is detached there.
    if (s->thread.get_id() == std::this_thread::get_id()) s->thread.detach();
    else s->thread.join();
    lock.lock();
  }
}

PixelBufferRef SyntheticCamera::makeFrame(Stream& s, std::uint64_t index, HostTime hostTime) {
  // MJPEG decodes reduced when the consumers need less, as a real camera's does; drawn frames
  // stay full size.
  if (s.replay) {
    const FrameSize size = s.replay->outputSize(frameSizeLimit());
    fitPool(s.pool, size.width, size.height);
  }
  std::shared_ptr<PixelBuffer> frame = s.pool->take();
  // Null when the pool has no buffer free or, below, when decoding fails; the caller then delivers
  // nothing.
  if (!frame) return nullptr;
  if (s.replay) {
    if (!s.replay->decode(index, *frame)) return nullptr;
  } else if (s.background) drawSyntheticFrame(*frame, index, *s.background);
  else drawSyntheticFrame(*frame, index);
  frame->setHostTime(hostTime);
  return frame;
}

bool SyntheticCamera::step() {
  FrameHandler handler;
  PixelBufferRef frame;
  {
    std::lock_guard lock(mutex_);
    if (!stream_ || !connected_ || !handler_) return false;
    // Taken under the lock and used up even when no frame is made; e.g. at 30 fps the third frame
    // of a stream is stamped origin + 2 × 33,333,333 ns.
    const std::uint64_t index = nextIndex_++;
    frame = makeFrame(*stream_, index,
                      stream_->origin + static_cast<HostTime>(index - stream_->firstIndex) * stream_->intervalNs);
    // Copied so the handler runs outside mutex_ and a concurrent stopStreaming() cannot clear it
    // during the call.
    handler = handler_;
  }
  if (!frame) return false;
  handler(frame);
  ++delivered_;
  return true;
}

void SyntheticCamera::run(Stream* s) {
  auto next = std::chrono::steady_clock::now();
  const auto interval = std::chrono::nanoseconds(s->intervalNs);
  for (;;) {
    {
      std::unique_lock wakeLock(s->wakeMutex);
      // Returns once stopping is set, either at once or on waking before the next frame's due
      // time.
      if (s->wake.wait_until(wakeLock, next, [s] { return s->stopping; })) return;
    }
    next += interval;
    // Behind by more than a frame (a stalled machine): pick up from now, skipping the missed.
    if (auto now = std::chrono::steady_clock::now(); next < now) next = now + interval;
    FrameHandler handler;
    PixelBufferRef frame;
    {
      std::lock_guard lock(mutex_);
      // Leaves when the stream has been replaced or closed, the camera has gone, or no handler is
      // set.
      if (stream_.get() != s || !connected_ || !handler_) return;
      frame = makeFrame(*s, nextIndex_++, hostTimeNow());
      handler = handler_;
    }
    if (frame) {
      handler(frame);
      ++delivered_;
    }
  }
}

}  // namespace cw
