// MjpegReplay: pictures encoded once as a webcam's MJPEG frames (TurboJPEG, 4:2:2 at quality
// 85) and decoded in turn by FrameConverter, the conversion a V4L2 camera's MJPEG frames take.
// It puts a real camera's decoding cost on the capture thread without a camera.
//
//   MjpegReplay replay(pictures);                 // encodes them all, once
//   MjpegReplay grown; grown.append(*picture);    // or one at a time (one picture in memory)
//   if (replay.decode(n, *pool.take())) ...       // picture n % count, as BGRA
//   FrameSize small = replay.outputSize({480, 270});   // decode() also fills a reduced buffer
//
// Construction on any thread; decode() on one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/media/FrameConverter.h"
#include "platform/media/PixelBuffer.h"

namespace cw {

class MjpegReplay {
 public:
  static constexpr int kQuality = 85;

  MjpegReplay() = default;
  // All pictures have the first one's size. Empty when there are none or one cannot be encoded.
  explicit MjpegReplay(const std::vector<std::shared_ptr<PixelBuffer>>& pictures);
  MjpegReplay(const MjpegReplay&) = delete;
  MjpegReplay& operator=(const MjpegReplay&) = delete;

  // Encodes one more picture, of the first one's size; false (nothing added) when it has
  // another size or cannot be encoded.
  bool append(const PixelBuffer& picture);

  [[nodiscard]] bool empty() const { return frames_.empty(); }
  [[nodiscard]] std::size_t count() const { return frames_.size(); }
  // Of every encoded frame together.
  [[nodiscard]] std::size_t encodedBytes() const;
  [[nodiscard]] int width() const { return width_; }
  [[nodiscard]] int height() const { return height_; }

  // The size a consumer needing `limit` at most gets (FrameConverter::outputSize); the
  // pictures' size when empty.
  [[nodiscard]] FrameSize outputSize(FrameSizeLimit limit) const;
  // Decodes picture `index` modulo the count into `out` (the pictures' size, or a reduced size
  // outputSize gives). False when empty or the conversion refuses.
  bool decode(std::uint64_t index, PixelBuffer& out);

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::vector<std::uint8_t>> frames_;
  std::unique_ptr<FrameConverter> converter_;
};

}  // namespace cw
