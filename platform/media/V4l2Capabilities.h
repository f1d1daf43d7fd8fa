// V4l2Capabilities: what a V4L2 node's driver answers about itself: the capability query, the
// formats, their frame sizes and frame intervals as the enumeration ioctls give them, and the
// current format. Kept as plain data so that the mapping to camera formats can be tested on
// tables recorded from real devices (camera_probe --raw prints them in this JSON form).
//
//   V4l2Capabilities caps = v4l2CapabilitiesFromJson(nlohmann::json::parse(text));
//   std::optional<CameraDescription> cam = describeV4l2Camera(caps);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace cw {

struct V4l2Fraction {
  std::uint32_t numerator = 0;
  std::uint32_t denominator = 0;
  friend bool operator==(const V4l2Fraction&, const V4l2Fraction&) = default;
};

// One answer of VIDIOC_ENUM_FRAMEINTERVALS: a discrete interval, or (index 0 only) a stepwise or
// continuous span of intervals.
struct V4l2FrameInterval {
  enum class Type { discrete, continuous, stepwise };
  Type type = Type::discrete;
  V4l2Fraction discrete;  // seconds per frame
  V4l2Fraction min;       // shortest interval (fastest)
  V4l2Fraction max;       // longest interval (slowest)
  V4l2Fraction step;
  friend bool operator==(const V4l2FrameInterval&, const V4l2FrameInterval&) = default;
};

// One frame size of a format (a stepwise or continuous span is recorded as the discrete sizes
// it was asked about, see stepwiseCandidateSizes) with its interval answers.
struct V4l2FrameSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<V4l2FrameInterval> intervals;
  friend bool operator==(const V4l2FrameSize&, const V4l2FrameSize&) = default;
};

struct V4l2FormatDescription {
  std::uint32_t pixelFormat = 0;  // fourcc
  std::string description;
  std::uint32_t flags = 0;
  std::vector<V4l2FrameSize> sizes;
  friend bool operator==(const V4l2FormatDescription&, const V4l2FormatDescription&) = default;
};

struct V4l2Capabilities {
  std::string node;    // "/dev/video0"
  std::string byIdName;  // the /dev/v4l/by-id link naming this node, empty when none
  std::string driver;
  std::string card;
  std::string busInfo;
  std::uint32_t capabilities = 0;
  std::uint32_t deviceCaps = 0;
  std::vector<V4l2FormatDescription> formats;
  std::uint32_t currentPixelFormat = 0;
  std::uint32_t currentWidth = 0;
  std::uint32_t currentHeight = 0;
  friend bool operator==(const V4l2Capabilities&, const V4l2Capabilities&) = default;
};

// "YUYV" for its fourcc, and back (none unless exactly four characters).
[[nodiscard]] std::string fourccText(std::uint32_t fourcc);
[[nodiscard]] std::optional<std::uint32_t> fourccFromText(const std::string& text);

// The sizes asked about for a stepwise or continuous span: each preset size inside it that the
// steps reach, and the largest size. Pure.
[[nodiscard]] std::vector<std::pair<std::uint32_t, std::uint32_t>> stepwiseCandidateSizes(
    std::uint32_t minWidth, std::uint32_t maxWidth, std::uint32_t stepWidth, std::uint32_t minHeight,
    std::uint32_t maxHeight, std::uint32_t stepHeight);

[[nodiscard]] nlohmann::json toJson(const V4l2Capabilities& caps);
// Missing members read as their defaults; throws nlohmann::json::exception on wrong types.
[[nodiscard]] V4l2Capabilities v4l2CapabilitiesFromJson(const nlohmann::json& j);

}  // namespace cw
