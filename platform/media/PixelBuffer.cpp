/*
 * Allocates BGRA frame storage either as 64-byte-aligned heap memory or as a sealed memfd mapping,
 * maps frames received from another process read-only, and recycles buffers through a pool. fd_
 * records which kind a buffer is: -1 means free() in the destructor, anything else means munmap
 * and close. The pool's free list lives in a Shared block that each handed-out buffer's deleter
 * refers to weakly, so buffers that come back after the pool is gone are simply freed.
 */
#include "platform/media/PixelBuffer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <mutex>
#include <utility>
#include <vector>

namespace cw {

HostTime hostTimeNow() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  // Joins seconds and nanoseconds: 2 s plus 500 ns gives 2000000500.
  return static_cast<HostTime>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

std::size_t PixelBuffer::defaultStride(int width) {
  const std::size_t row = static_cast<std::size_t>(width > 0 ? width : 0) * kBytesPerPixel;
  // Rounds the row up to a multiple of 64: width 100 is 400 bytes, which gives a stride of 448.
  return (row + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
}

std::shared_ptr<PixelBuffer> PixelBuffer::make(int width, int height, std::size_t stride, Backing backing) {
  return makeOwned(width, height, stride, backing);
}

std::unique_ptr<PixelBuffer> PixelBuffer::makeOwned(int width, int height, std::size_t stride, Backing backing) {
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return nullptr;
  if (stride == 0) stride = defaultStride(width);
  const std::size_t rowBytes = static_cast<std::size_t>(width) * kBytesPerPixel;
  // A stride past four rows' worth is a mistake, not a layout.
  if (stride < rowBytes || stride > 4 * defaultStride(width)) return nullptr;
  // Sides of at most 16384 and a stride of at most four default strides keep this product far
  // inside size_t.
  const std::size_t size = stride * static_cast<std::size_t>(height);

  if (backing == Backing::heap) {
    // aligned_alloc needs a size that is a multiple of the alignment, hence the rounding up.
    void* data = std::aligned_alloc(kRowAlignment, (size + kRowAlignment - 1) / kRowAlignment * kRowAlignment);
    if (!data) return nullptr;
    return std::unique_ptr<PixelBuffer>(new PixelBuffer(width, height, stride, static_cast<std::uint8_t*>(data), -1, 0));
  }

  // MFD_ALLOW_SEALING is required for the F_ADD_SEALS call below, and F_SEAL_SEAL then blocks any
  // further change to the seals.
  const int fd = ::memfd_create("cuewright-frame", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return nullptr;
  // The size is fixed for good: a reader that maps it can never be cut short.
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0 ||
      ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
    ::close(fd);
    return nullptr;
  }
  // Its pages are made at once, in one call, rather than by a fault at each first touch: a
  // fresh buffer of the virtual camera's then costs a frame a few milliseconds less.
  void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
  if (data == MAP_FAILED) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<PixelBuffer>(new PixelBuffer(width, height, stride, static_cast<std::uint8_t*>(data), fd, size));
}

std::shared_ptr<const PixelBuffer> PixelBuffer::mapReadOnly(int fd, int width, int height, std::size_t stride,
                                                            HostTime hostTime) {
  // From here on the descriptor is owned: every failure path below closes it.
  if (fd < 0) return nullptr;
  const bool sidesOk = width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide;
  if (!sidesOk || stride < static_cast<std::size_t>(width) * kBytesPerPixel || stride > 4 * defaultStride(width)) {
    ::close(fd);
    return nullptr;
  }
  const std::size_t size = stride * static_cast<std::size_t>(height);
  void* data = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) {
    ::close(fd);
    return nullptr;
  }
  // Built as non-const so the host time can be set before it is returned as const.
  auto buffer = std::shared_ptr<PixelBuffer>(new PixelBuffer(width, height, stride, static_cast<std::uint8_t*>(data), fd, size));
  buffer->setHostTime(hostTime);
  return buffer;
}

PixelBuffer::PixelBuffer(int width, int height, std::size_t stride, std::uint8_t* data, int fd, std::size_t mappedSize)
    : width_(width), height_(height), stride_(stride), data_(data), fd_(fd), mappedSize_(mappedSize) {}

PixelBuffer::~PixelBuffer() {
  if (fd_ >= 0) {
    ::munmap(data_, mappedSize_);
    ::close(fd_);
  } else {
    std::free(data_);
  }
}

struct PixelBufferPool::Shared {
  Shared(int w, int h, PixelBuffer::Backing b, std::size_t k) : width(w), height(h), backing(b), keep(k) {}
  const int width;
  const int height;
  const PixelBuffer::Backing backing;
  const std::size_t keep;
  mutable std::mutex mutex;
  std::vector<std::unique_ptr<PixelBuffer>> free;
};

PixelBufferPool::PixelBufferPool(int width, int height, PixelBuffer::Backing backing, std::size_t keep)
    : shared_(std::make_shared<Shared>(width, height, backing, keep)) {}

PixelBufferPool::~PixelBufferPool() = default;

int PixelBufferPool::width() const { return shared_->width; }
int PixelBufferPool::height() const { return shared_->height; }

std::size_t PixelBufferPool::freeCount() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->free.size();
}

std::shared_ptr<PixelBuffer> PixelBufferPool::take() {
  std::unique_ptr<PixelBuffer> buffer;
  {
    std::lock_guard lock(shared_->mutex);
    if (!shared_->free.empty()) {
      buffer = std::move(shared_->free.back());
      shared_->free.pop_back();
    }
  }
  if (!buffer) buffer = PixelBuffer::makeOwned(shared_->width, shared_->height, 0, shared_->backing);
  if (!buffer) return nullptr;
  // A reused buffer still carries the last frame's time and full size, so both are reset.
  buffer->setHostTime(0);
  buffer->setFullSize(0, 0);
  std::weak_ptr<Shared> weak = shared_;
  // The deleter takes the buffer back into unique ownership and returns it to the free list only
  // while the pool exists and holds fewer than `keep` buffers. Otherwise `owned` frees it on
  // leaving.
  return std::shared_ptr<PixelBuffer>(buffer.release(), [weak](PixelBuffer* b) {
    std::unique_ptr<PixelBuffer> owned(b);
    if (auto pool = weak.lock()) {
      std::lock_guard lock(pool->mutex);
      if (pool->free.size() < pool->keep) pool->free.push_back(std::move(owned));
    }
  });
}

}  // namespace cw
