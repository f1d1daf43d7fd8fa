/*
 * Encodes pictures to JPEG with TurboJPEG and decodes them again through a FrameConverter set up
 * for MJPEG at the first picture's size. The first successful append fixes width_, height_ and the
 * converter, and decode then cycles through the stored frames by index.
 */
#include "platform/media/MjpegReplay.h"

#include <turbojpeg.h>

namespace cw {

MjpegReplay::MjpegReplay(const std::vector<std::shared_ptr<PixelBuffer>>& pictures) {
  for (const auto& picture : pictures) {
    // One null or failing picture empties the whole replay, so it never holds only part of the
    // sequence.
    if (!picture || !append(*picture)) {
      frames_.clear();
      converter_.reset();
      return;
    }
  }
}

bool MjpegReplay::append(const PixelBuffer& picture) {
  if (!frames_.empty() && (picture.width() != width_ || picture.height() != height_)) return false;
  tjhandle jpeg = tjInitCompress();
  if (!jpeg) return false;
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const int r = tjCompress2(jpeg, picture.row(0), picture.width(), static_cast<int>(picture.stride()), picture.height(),
                            TJPF_BGRA, &out, &size, TJSAMP_422, kQuality, TJFLAG_ACCURATEDCT);
  tjDestroy(jpeg);
  if (r != 0 || !out) {
    if (out) tjFree(out);
    return false;
  }
  // Copies out of TurboJPEG's buffer, which has to be released with tjFree.
  frames_.emplace_back(out, out + size);
  tjFree(out);
  if (!converter_) {
    width_ = picture.width();
    height_ = picture.height();
    converter_ = std::make_unique<FrameConverter>(CameraPixelFormat::mjpeg, width_, height_);
  }
  return true;
}

std::size_t MjpegReplay::encodedBytes() const {
  std::size_t total = 0;
  for (const auto& f : frames_) total += f.size();
  return total;
}

FrameSize MjpegReplay::outputSize(FrameSizeLimit limit) const {
  return converter_ ? converter_->outputSize(limit) : FrameSize{width_, height_};
}

bool MjpegReplay::decode(std::uint64_t index, PixelBuffer& out) {
  if (frames_.empty()) return false;
  // Wraps the index: with 3 frames, index 7 decodes frame 1. A non-empty frames_ implies
  // converter_ exists, because the first successful append creates it.
  const auto& frame = frames_[static_cast<std::size_t>(index % frames_.size())];
  return converter_->convert(frame.data(), frame.size(), 0, out);
}

}  // namespace cw
