#include "platform/media/detail/BitRateQuantiser.h"

#include <algorithm>
#include <cmath>

namespace cw::detail {

namespace {

// Where the quantiser starts: x264 ultrafast meets the recorder's rates on camera pictures at
// about qp 20-22 from 0.1 to 0.2 bits a pixel, where the sensor's noise sets the size more than
// the rate does (bench/encoder_presets).
constexpr double kQpAtTenthBitPerPixel = 22;
constexpr double kQpPerDoubling = 3;

}  // namespace

BitRateQuantiser::BitRateQuantiser(std::int64_t bitsPerSecond, double framesPerSecond, std::int64_t pixels)
    : bitsPerSecond_(double(std::max<std::int64_t>(bitsPerSecond, 1))),
      framePeriod_(framesPerSecond > 0 && std::isfinite(framesPerSecond) ? 1.0 / framesPerSecond : 1.0 / 30) {
  const double bitsPerPixel = bitsPerSecond_ * framePeriod_ / double(std::max<std::int64_t>(pixels, 1));
  qp_ = std::clamp(kQpAtTenthBitPerPixel - kQpPerDoubling * std::log2(bitsPerPixel / 0.1), 18.0, 40.0);
}

int BitRateQuantiser::next(bool key, double seconds) {
  if (!std::isfinite(seconds) || seconds <= 0) seconds = framePeriod_;
  seconds = std::clamp(seconds, framePeriod_ / 4, framePeriod_ * 4);
  int qp = int(std::lround(qp_));
  if (key) qp -= kKeyFrameOffset;
  qp = std::clamp(qp, kMinQp, kMaxQp);
  inFlight_.push_back(Frame{qp, bitsPerSecond_ * seconds, seconds});
  return qp;
}

int BitRateQuantiser::coded(std::int64_t bytes) {
  if (inFlight_.empty()) return -1;
  const Frame f = inFlight_.front();
  inFlight_.pop_front();
  const double bits = double(std::max<std::int64_t>(bytes, 0)) * 8;
  // What a frame was over beyond kMaxOver moves the quantiser at the next frames, so that a
  // key frame's extra bits count whole.
  carried_ += bits / f.budget - 1;
  const double over = std::clamp(carried_, -1.0, kMaxOver);
  carried_ -= over;
  qp_ = std::clamp(qp_ + kGainPerSecond * f.seconds * over, double(kMinQp), double(kMaxQp));
  // Bounds reached are not owed: a stream that cannot meet the rate there does not swing back
  // for long once it can.
  if (qp_ == kMinQp || qp_ == kMaxQp) carried_ = 0;
  return f.qp;
}

}  // namespace cw::detail
