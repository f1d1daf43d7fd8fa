/*
 * Turns the driver answers recorded in a V4l2Capabilities into a CameraDescription, and maps pixel
 * formats between V4L2 fourccs and CameraPixelFormat. describeV4l2Camera first rejects nodes
 * through isV4l2VideoCaptureNode, then builds one CameraFormat per convertible format and usable
 * size, taking each size's rates from frameRateRanges. The entry matching the driver's current
 * format becomes the active one.
 */
#include "platform/media/V4l2CameraMapping.h"

#include <linux/videodev2.h>

#include <algorithm>

#include "platform/media/PixelBuffer.h"

namespace cw {

namespace {

// Drops trailing spaces and NULs, which pad the driver's fixed-size strings, then leading spaces:
// "  HD Cam\0\0" becomes "HD Cam", and all blanks become empty.
std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  return s;
}

// An interval is seconds per frame, so the rate is denominator over numerator: {1, 30} gives 30.0.
// A zero in either part gives 0, which frameRateRanges then drops.
double rateOf(const V4l2Fraction& interval) {
  if (interval.numerator == 0 || interval.denominator == 0) return 0;
  return double(interval.denominator) / double(interval.numerator);
}

}  // namespace

bool isV4l2VideoCaptureNode(const V4l2Capabilities& c) {
  // With V4L2_CAP_DEVICE_CAPS set, `capabilities` covers the whole device and `deviceCaps` this
  // node alone, so the node's own bits decide; otherwise the device bits are used.
  const std::uint32_t caps = (c.capabilities & V4L2_CAP_DEVICE_CAPS) ? c.deviceCaps : c.capabilities;
  return (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING);
}

std::optional<CameraPixelFormat> cameraPixelFormat(std::uint32_t fourcc) {
  switch (fourcc) {
    case V4L2_PIX_FMT_YUYV: return CameraPixelFormat::yuyv;
    case V4L2_PIX_FMT_NV12: return CameraPixelFormat::nv12;
    case V4L2_PIX_FMT_MJPEG: return CameraPixelFormat::mjpeg;
    default: return std::nullopt;
  }
}

// bgra maps to ABGR32, yet cameraPixelFormat returns nothing for ABGR32, so the two functions are
// inverses only for yuyv, nv12 and mjpeg.
std::uint32_t v4l2Fourcc(CameraPixelFormat format) {
  switch (format) {
    case CameraPixelFormat::yuyv: return V4L2_PIX_FMT_YUYV;
    case CameraPixelFormat::nv12: return V4L2_PIX_FMT_NV12;
    case CameraPixelFormat::mjpeg: return V4L2_PIX_FMT_MJPEG;
    case CameraPixelFormat::bgra: return V4L2_PIX_FMT_ABGR32;
  }
  // Reached only by a value outside the enum's members.
  return 0;
}

std::vector<FrameRateRange> frameRateRanges(const std::vector<V4l2FrameInterval>& intervals) {
  std::vector<FrameRateRange> out;
  for (const V4l2FrameInterval& i : intervals) {
    FrameRateRange r;
    if (i.type == V4l2FrameInterval::Type::discrete) {
      r.minFrameRate = r.maxFrameRate = rateOf(i.discrete);
    } else {
      // A span's shortest interval gives the highest rate, so min and max swap sides here.
      r.maxFrameRate = rateOf(i.min);  // the shortest interval is the highest rate
      r.minFrameRate = rateOf(i.max);
    }
    // Skips zero or reversed ranges; a continuous span from {1,30} to {1,5} gives 5...30 and is
    // kept. The duplicate search is linear in the ranges kept so far.
    if (r.maxFrameRate <= 0 || r.minFrameRate <= 0 || r.minFrameRate > r.maxFrameRate) continue;
    if (std::find(out.begin(), out.end(), r) == out.end()) out.push_back(r);
  }
  return out;
}

std::optional<CameraDescription> describeV4l2Camera(const V4l2Capabilities& c) {
  if (!isV4l2VideoCaptureNode(c)) return std::nullopt;
  CameraDescription d;
  d.localizedName = trimmed(c.card);
  if (d.localizedName.empty()) d.localizedName = "Camera";
  // The by-id link name comes first, then the trimmed bus info, then the node path.
  d.uniqueID = !c.byIdName.empty() ? c.byIdName : !trimmed(c.busInfo).empty() ? trimmed(c.busInfo) : c.node;
  // rfind at position 0 is a prefix test.
  d.kind = c.busInfo.rfind("platform:", 0) == 0 ? CaptureDeviceKind::builtInWideAngleCamera
                                                  : CaptureDeviceKind::externalCamera;
  std::optional<std::size_t> current;
  for (const V4l2FormatDescription& f : c.formats) {
    const auto pixelFormat = cameraPixelFormat(f.pixelFormat);
    if (!pixelFormat) continue;
    for (const V4l2FrameSize& s : f.sizes) {
      // Sizes below 2 or beyond PixelBuffer::kMaxSide are skipped and so can never become the
      // active format.
      if (s.width < 2 || s.height < 2 || s.width > std::uint32_t(PixelBuffer::kMaxSide) ||
          s.height > std::uint32_t(PixelBuffer::kMaxSide))
        continue;
      // Taken before the push, so it is the index this entry is about to get.
      if (f.pixelFormat == c.currentPixelFormat && s.width == c.currentWidth && s.height == c.currentHeight)
        current = d.formats.size();
      d.formats.push_back(
          CameraFormat{*pixelFormat, static_cast<int>(s.width), static_cast<int>(s.height), frameRateRanges(s.intervals)});
    }
  }
  // When no entry matches the current format, or none exists, the first index is used.
  d.activeFormat = current.value_or(0);
  return d;
}

}  // namespace cw
