// CameraFormat: one picture format a camera can deliver (pixel layout, size, frame-rate
// ranges), and the frame duration a camera is asked for as a rational number of seconds.
//
//   CameraFormat f{CameraPixelFormat::mjpeg, 1920, 1080, {{30, 30}, {15, 15}}};
//   FrameDuration d{1, 30};   // 1/30 s
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace cw {

// The layouts a camera delivers; the capture side converts each to BGRA (bgra is already).
enum class CameraPixelFormat { bgra, yuyv, nv12, mjpeg };

[[nodiscard]] constexpr std::string_view pixelFormatName(CameraPixelFormat f) {
  switch (f) {
    case CameraPixelFormat::bgra: return "BGRA";
    case CameraPixelFormat::yuyv: return "YUYV";
    case CameraPixelFormat::nv12: return "NV12";
    case CameraPixelFormat::mjpeg: return "MJPEG";
  }
  return "YUYV";
}

[[nodiscard]] std::optional<CameraPixelFormat> pixelFormatFromName(std::string_view name);

// Frames per second; a fixed rate is a range whose ends are equal.
struct FrameRateRange {
  double minFrameRate = 0;
  double maxFrameRate = 0;
  friend bool operator==(const FrameRateRange&, const FrameRateRange&) = default;
};

struct CameraFormat {
  CameraPixelFormat pixelFormat = CameraPixelFormat::yuyv;
  int width = 0;
  int height = 0;
  std::vector<FrameRateRange> frameRateRanges;

  // The highest maximum of the ranges; 0 without ranges.
  [[nodiscard]] double maxFrameRate() const;
  friend bool operator==(const CameraFormat&, const CameraFormat&) = default;
};

// value / timescale seconds. A timescale of 0 means "not set": the format's own rate.
struct FrameDuration {
  std::int64_t value = 0;
  std::int32_t timescale = 0;

  [[nodiscard]] bool isValid() const { return value > 0 && timescale > 0; }
  // Seconds; 0 when not valid.
  [[nodiscard]] double seconds() const { return isValid() ? double(value) / double(timescale) : 0; }
  friend bool operator==(const FrameDuration&, const FrameDuration&) = default;
};

struct FrameSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const FrameSize&, const FrameSize&) = default;
};

// The largest picture a frame's consumer needs, in pixels: a camera may deliver a reduced
// picture as long as it covers width x height. 0 x 0 asks for the camera's full size.
struct FrameSizeLimit {
  int width = 0;
  int height = 0;

  [[nodiscard]] bool isNone() const { return width <= 0 || height <= 0; }
  friend bool operator==(const FrameSizeLimit&, const FrameSizeLimit&) = default;
};

}  // namespace cw
