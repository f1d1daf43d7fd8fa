// PixelBuffer: one video frame of 32-bit BGRA pixels (bytes in memory order B, G, R, A) in rows
// of `stride()` bytes, with the monotonic host time it was captured at and, for a frame the
// camera decoded reduced, the camera's own size it stands for. Frames are shared by
// reference: the producer fills a buffer, then hands it on as a PixelBufferRef, which nobody
// writes again. A pool's buffer goes back to its pool when its last reference goes.
//
//   std::shared_ptr<PixelBuffer> frame = pool.take();     // or PixelBuffer::make(1280, 720)
//   std::memcpy(frame->mutableRow(0), pixels, 1280 * 4);
//   frame->setHostTime(hostTimeNow());
//   PixelBufferRef shared = std::move(frame);             // from here on read only
//
// A buffer may live in a sealed memory file (memfd) that another process can map without a
// copy; `memfd()` names it, -1 for ordinary memory. Any thread; nothing blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace cw {

// Nanoseconds on CLOCK_MONOTONIC: the same clock in every process of the machine.
using HostTime = std::int64_t;
[[nodiscard]] HostTime hostTimeNow();

class PixelBuffer {
 public:
  static constexpr int kBytesPerPixel = 4;
  static constexpr std::size_t kRowAlignment = 64;  // bytes; the default stride's multiple
  // The largest side accepted: keeps every size computation far from overflow.
  static constexpr int kMaxSide = 16384;

  enum class Backing { heap, memfd };

  // A buffer of width x height; `stride` 0 picks width * 4 rounded up to kRowAlignment. Null
  // when a side is not in 1...kMaxSide, the stride is shorter than a row, or memory is short.
  [[nodiscard]] static std::shared_ptr<PixelBuffer> make(int width, int height, std::size_t stride = 0,
                                                         Backing backing = Backing::heap);
  // Maps a memory file received from another process read-only as a frame of width x height
  // rows of `stride` bytes, taking the descriptor (closed on failure too). The caller has
  // checked the file's size and seals; null when the layout is not one make() accepts or the
  // mapping fails. The buffer carries `hostTime`.
  [[nodiscard]] static std::shared_ptr<const PixelBuffer> mapReadOnly(int fd, int width, int height,
                                                                      std::size_t stride, HostTime hostTime);
  // The stride make() picks for `width`.
  [[nodiscard]] static std::size_t defaultStride(int width);

  ~PixelBuffer();
  PixelBuffer(const PixelBuffer&) = delete;
  PixelBuffer& operator=(const PixelBuffer&) = delete;

  [[nodiscard]] int width() const { return width_; }
  [[nodiscard]] int height() const { return height_; }
  [[nodiscard]] std::size_t stride() const { return stride_; }
  // stride x height bytes.
  [[nodiscard]] std::size_t byteCount() const { return stride_ * static_cast<std::size_t>(height_); }
  [[nodiscard]] std::span<const std::uint8_t> bytes() const { return {data_, byteCount()}; }
  [[nodiscard]] std::span<std::uint8_t> mutableBytes() { return {data_, byteCount()}; }
  [[nodiscard]] const std::uint8_t* row(int y) const { return data_ + stride_ * static_cast<std::size_t>(y); }
  [[nodiscard]] std::uint8_t* mutableRow(int y) { return data_ + stride_ * static_cast<std::size_t>(y); }

  [[nodiscard]] HostTime hostTime() const { return hostTime_; }
  void setHostTime(HostTime t) { hostTime_ = t; }

  // The camera's own size this picture shows, reduced to width() x height(); the buffer's own
  // size unless set. A sink that needs the camera's full picture (a movie, the virtual camera)
  // tells a reduced frame by isReduced().
  [[nodiscard]] int fullWidth() const { return fullWidth_ > 0 ? fullWidth_ : width_; }
  [[nodiscard]] int fullHeight() const { return fullHeight_ > 0 ? fullHeight_ : height_; }
  [[nodiscard]] bool isReduced() const { return fullWidth() != width_ || fullHeight() != height_; }
  // 0 x 0: the buffer's own size.
  void setFullSize(int width, int height) {
    fullWidth_ = width;
    fullHeight_ = height;
  }

  [[nodiscard]] Backing backing() const { return fd_ >= 0 ? Backing::memfd : Backing::heap; }
  // The memory file holding the pixels (size fixed by seals), or -1. Owned by the buffer.
  [[nodiscard]] int memfd() const { return fd_; }

 private:
  friend class PixelBufferPool;
  PixelBuffer(int width, int height, std::size_t stride, std::uint8_t* data, int fd, std::size_t mappedSize);
  [[nodiscard]] static std::unique_ptr<PixelBuffer> makeOwned(int width, int height, std::size_t stride,
                                                              Backing backing);

  int width_;
  int height_;
  std::size_t stride_;
  std::uint8_t* data_;
  int fd_;                  // -1: data_ is from the heap
  std::size_t mappedSize_;  // of the memfd mapping
  HostTime hostTime_ = 0;
  int fullWidth_ = 0;
  int fullHeight_ = 0;
};

using PixelBufferRef = std::shared_ptr<const PixelBuffer>;

// PixelBufferPool: buffers of one size and backing, reused once their last reference goes, so
// a steady frame rate allocates nothing. A buffer still in use when the pool goes is freed
// when its last reference goes. Any thread.
//
//   PixelBufferPool pool(1280, 720, PixelBuffer::Backing::memfd);
//   if (auto frame = pool.take()) fill(*frame);
class PixelBufferPool {
 public:
  // At most `keep` free buffers are kept for reuse; more are freed as they come back.
  PixelBufferPool(int width, int height, PixelBuffer::Backing backing = PixelBuffer::Backing::heap,
                  std::size_t keep = 8);
  ~PixelBufferPool();
  PixelBufferPool(const PixelBufferPool&) = delete;
  PixelBufferPool& operator=(const PixelBufferPool&) = delete;

  // A buffer nobody else holds; null when one cannot be made (see PixelBuffer::make).
  [[nodiscard]] std::shared_ptr<PixelBuffer> take();

  [[nodiscard]] int width() const;
  [[nodiscard]] int height() const;
  // Buffers waiting for reuse.
  [[nodiscard]] std::size_t freeCount() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

// `pool` made anew (heap-backed) unless it already makes width x height buffers, for frames
// whose size can change between one and the next; buffers still out are freed when they go.
inline void fitPool(std::unique_ptr<PixelBufferPool>& pool, int width, int height) {
  if (!pool || pool->width() != width || pool->height() != height)
    pool = std::make_unique<PixelBufferPool>(width, height);
}

}  // namespace cw
