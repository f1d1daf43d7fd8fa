// X264Encoder: H.264 through libx264 itself, at a quantiser chosen for each frame by a
// BitRateQuantiser, so that the stream holds the asked bit rate while x264 codes each frame at
// a constant quantiser (FFmpeg's wrapper gives x264 no quantiser per frame, and x264's own
// bit-rate mode looks at a half-size copy of every frame first). yuv420p in, Annex B packets
// out, no B-frames (decode order is picture order), an IDR frame every keyInterval frames,
// BT.709 video-range tags, at most High profile. The stream's SPS and PPS come apart as
// headers() for the container (they are not repeated in the stream).
//
//   auto enc = X264Encoder::open(settings, error);
//   enc->encode(planes, strides, pts, [&](const X264Encoder::Packet& p) { mux(p); });
//   enc->flush(sameCallback);
//
// One thread at a time; encode and flush block while x264 codes (its own threads take the
// name settings.threadName).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/media/detail/BitRateQuantiser.h"

namespace cw::detail {

class X264Encoder {
 public:
  struct Settings {
    int width = 0;   // even
    int height = 0;  // even
    int framesPerSecond = 30;
    std::int64_t bitsPerSecond = 0;
    int keyInterval = 60;  // frames from one IDR frame to the next
    int timeScale = 90000;  // pts ticks a second
    int threads = 0;        // 0: x264's own count
    std::string preset = "ultrafast";
    std::string threadName;  // what x264's threads are called; empty: the caller's name
  };
  struct Packet {
    std::span<const std::uint8_t> data;  // valid during the callback
    std::int64_t pts = 0;
    std::int64_t dts = 0;
    bool key = false;
  };
  using PacketSink = std::function<bool(const Packet&)>;  // false stops with a failure

  // Null with `error` set when x264 refuses the settings.
  [[nodiscard]] static std::unique_ptr<X264Encoder> open(const Settings& settings, std::string& error);
  ~X264Encoder();
  X264Encoder(const X264Encoder&) = delete;
  X264Encoder& operator=(const X264Encoder&) = delete;

  // SPS and PPS with start codes.
  [[nodiscard]] const std::vector<std::uint8_t>& headers() const { return headers_; }

  // Codes one picture (I420 planes of the settings' size); each packet that comes out goes to
  // `sink`. False when x264 fails or the sink does.
  bool encode(const std::uint8_t* const planes[3], const int strides[3], std::int64_t pts, const PacketSink& sink);
  // Codes what x264 still holds.
  bool flush(const PacketSink& sink);

 private:
  struct State;
  explicit X264Encoder(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;
  std::vector<std::uint8_t> headers_;
};

}  // namespace cw::detail
