/*
 * Both outputs keep their delegate and queue in a Shared block behind a mutex. deliver() copies
 * the queue pointer under the lock and posts a task that holds only a weak pointer, so a task that
 * outlives its output does nothing. The video output adds a waiting flag that allows one posted
 * frame at a time and counts the rest as discarded. It also packs its size limit into one atomic
 * word.
 */
#include "platform/media/CaptureDataOutput.h"

namespace cw {

void VideoDataOutput::setSampleBufferDelegate(Delegate delegate, Scheduler& queue) {
  std::lock_guard lock(shared_->mutex);
  shared_->delegate = std::move(delegate);
  shared_->queue = &queue;
}

void VideoDataOutput::setMaximumFrameSize(FrameSizeLimit size) {
  // The width goes into the upper 32 bits and the height into the lower; a none limit stores 0,
  // which reads back as 0 x 0. Example: 960 x 320 stores (960 << 32) | 320.
  const std::uint64_t packed =
      size.isNone() ? 0 : (std::uint64_t(std::uint32_t(size.width)) << 32) | std::uint32_t(size.height);
  maximumSize_.store(packed, std::memory_order_relaxed);
}

FrameSizeLimit VideoDataOutput::maximumFrameSize() const {
  const std::uint64_t packed = maximumSize_.load(std::memory_order_relaxed);
  return {static_cast<int>(packed >> 32), static_cast<int>(packed & 0xFFFFFFFFu)};
}

void VideoDataOutput::deliver(PixelBufferRef frame) {
  Scheduler* queue;
  {
    std::lock_guard lock(shared_->mutex);
    queue = shared_->queue;
    if (!queue || !shared_->delegate || !frame) return;
  }
  // exchange returns the old value: true means a posted frame has not yet been taken by its task,
  // so this frame is counted and dropped.
  if (shared_->waiting.exchange(true)) {
    ++shared_->discarded;
    return;
  }
  std::weak_ptr<Shared> weak = shared_;
  queue->post([weak, frame = std::move(frame)] {
    auto shared = weak.lock();
    if (!shared) return;
    Delegate delegate;
    {
      std::lock_guard lock(shared->mutex);
      // The delegate is copied under the lock so it can run without the lock held while
      // setSampleBufferDelegate replaces it.
      delegate = shared->delegate;
    }
    // Free for the next frame before this one is handled: the handling is the slow part, and a
    // frame that arrives meanwhile waits behind it rather than being lost.
    shared->waiting = false;
    ++shared->delivered;
    if (delegate) delegate(frame);
  });
}

void AudioDataOutput::setSampleBufferDelegate(Delegate delegate, Scheduler& queue) {
  std::lock_guard lock(shared_->mutex);
  shared_->delegate = std::move(delegate);
  shared_->queue = &queue;
}

void AudioDataOutput::deliver(AudioSampleBufferRef buffer) {
  Scheduler* queue;
  {
    std::lock_guard lock(shared_->mutex);
    queue = shared_->queue;
    if (!queue || !shared_->delegate || !buffer) return;
  }
  std::weak_ptr<Shared> weak = shared_;
  queue->post([weak, buffer = std::move(buffer)] {
    auto shared = weak.lock();
    if (!shared) return;
    Delegate delegate;
    {
      std::lock_guard lock(shared->mutex);
      delegate = shared->delegate;
    }
    if (delegate) delegate(buffer);
  });
}

}  // namespace cw
