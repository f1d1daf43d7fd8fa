#include "platform/media/MjpegReplay.h"

#include <turbojpeg.h>

namespace cw {

MjpegReplay::MjpegReplay(const std::vector<std::shared_ptr<PixelBuffer>>& pictures) {
  if (pictures.empty() || !pictures.front()) return;
  width_ = pictures.front()->width();
  height_ = pictures.front()->height();
  tjhandle jpeg = tjInitCompress();
  if (!jpeg) return;
  for (const auto& picture : pictures) {
    if (!picture || picture->width() != width_ || picture->height() != height_) {
      frames_.clear();
      break;
    }
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const int r = tjCompress2(jpeg, picture->row(0), width_, static_cast<int>(picture->stride()), height_, TJPF_BGRA,
                              &out, &size, TJSAMP_422, kQuality, TJFLAG_ACCURATEDCT);
    if (r != 0 || !out) {
      if (out) tjFree(out);
      frames_.clear();
      break;
    }
    frames_.emplace_back(out, out + size);
    tjFree(out);
  }
  tjDestroy(jpeg);
  if (!frames_.empty()) converter_ = std::make_unique<FrameConverter>(CameraPixelFormat::mjpeg, width_, height_);
}

std::size_t MjpegReplay::encodedBytes() const {
  std::size_t total = 0;
  for (const auto& f : frames_) total += f.size();
  return total;
}

bool MjpegReplay::decode(std::uint64_t index, PixelBuffer& out) {
  if (frames_.empty()) return false;
  const auto& frame = frames_[static_cast<std::size_t>(index % frames_.size())];
  return converter_->convert(frame.data(), frame.size(), 0, out);
}

}  // namespace cw
