// VideoFileDecoder: the pictures of a movie file's best video stream, one after the other, as
// BGRA pixel buffers of the stream's size, over libavformat, libavcodec and libswscale. Sound
// is never decoded. At the end of the stream the next frame is the first one again, so the
// file plays as an endless loop.
//
//   std::string why;
//   auto decoder = VideoFileDecoder::open("/usr/share/cuewright/install.mp4", &why);
//   while (auto frame = decoder->next()) show(frame->pixels, frame->duration);
//
// One thread at a time; next() and rewind() block while they read and decode.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/media/PixelBuffer.h"

namespace cw {

struct DecodedVideoFrame {
  PixelBufferRef pixels;
  double time = 0;      // seconds from the start of the stream
  double duration = 0;  // seconds the frame stays, always > 0
  int index = 0;        // 0 for the stream's first frame, again after each loop
};

class VideoFileDecoder {
 public:
  // Rejects pictures beyond this many pixels per side: the file comes from a data folder,
  // not from the application.
  static constexpr int kMaxSide = 4096;

  // Null when the file cannot be read, holds no video stream, no decoder exists for it, or
  // its picture size is not in 1...kMaxSide; `why` then says which.
  [[nodiscard]] static std::unique_ptr<VideoFileDecoder> open(const std::filesystem::path& file,
                                                              std::string* why = nullptr);
  ~VideoFileDecoder();
  VideoFileDecoder(const VideoFileDecoder&) = delete;
  VideoFileDecoder& operator=(const VideoFileDecoder&) = delete;

  [[nodiscard]] int width() const;
  [[nodiscard]] int height() const;

  // The next frame in presentation order; after the last, the first again (loops() grows by
  // one). None when decoding fails, or the stream holds no frame at all; the error stays
  // until rewind() succeeds.
  [[nodiscard]] std::optional<DecodedVideoFrame> next();
  // Back to the first frame: the next call of next() returns it. False when the file cannot
  // be read again.
  bool rewind();
  // How often next() went from the last frame to the first.
  [[nodiscard]] int loops() const;
  [[nodiscard]] const std::string& error() const;

 private:
  struct Impl;
  explicit VideoFileDecoder(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace cw
