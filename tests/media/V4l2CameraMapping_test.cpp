// The mapping from V4L2 driver answers to cameras, formats, ranges and presets, on capability
// tables in the form camera_probe --raw records them (tests/media/fixtures/v4l2).
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/media/CameraPresets.h"
#include "platform/media/V4l2CameraMapping.h"

namespace cw::test {
namespace {

// The path is built from CW_SOURCE_DIR, so the fixtures are read from the source tree. nlohmann's
// parse throws if the file is missing or not JSON.
nlohmann::json fixtureJson(const std::string& name) {
  std::ifstream in(std::string(CW_SOURCE_DIR) + "/tests/media/fixtures/v4l2/" + name + ".json");
  return nlohmann::json::parse(in);
}

V4l2Capabilities fixture(const std::string& name) { return v4l2CapabilitiesFromJson(fixtureJson(name)); }

// Finds the first format of that pixel format and size. When none exists it records a failure and
// returns no ranges, so the test continues.
std::vector<FrameRateRange> rangesOf(const CameraDescription& d, CameraPixelFormat f, int w, int h) {
  for (const auto& format : d.formats)
    if (format.pixelFormat == f && format.width == w && format.height == h) return format.frameRateRanges;
  ADD_FAILURE() << "no format " << pixelFormatName(f) << " " << w << "x" << h;
  return {};
}

// For each recorded device this checks name, ID, format count, the starting format, the presets
// offered in order, and the format High picks. The webcam starts in YUYV 640x480, but High picks
// MJPEG 1920x1080.
TEST(V4l2CameraMapping, RecordedTables) {
  struct Case {
    const char* fixture;
    const char* name;
    const char* id;
    std::size_t formats;
    CameraFormat active;  // ranges left out
    std::vector<CaptureSessionPreset> presets;
    CameraFormat high;  // ranges left out
  };
  using P = CaptureSessionPreset;
  using F = CameraPixelFormat;
  const Case cases[] = {
      {"webcam_yuyv_mjpeg", "USB HD Webcam: USB HD Webcam", "usb-Generic_USB_HD_Webcam_200901010001-video-index0", 6,
       {F::yuyv, 640, 480, {}}, {P::high, P::size1920x1080, P::size1280x720, P::size640x480}, {F::mjpeg, 1920, 1080, {}}},
      {"laptop_discrete_only", "Integrated Camera", "usb-0000:00:14.0-8", 4, {F::mjpeg, 1280, 720, {}},
       {P::high, P::size1280x720, P::size640x480}, {F::mjpeg, 1280, 720, {}}},
      {"capture_card_fixed_size", "USB3 Video Capture", "usb-Generic_USB3_Video_Capture_A0B1C2-video-index0", 2,
       {F::nv12, 1920, 1080, {}}, {P::high, P::size1920x1080}, {F::nv12, 1920, 1080, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    auto d = describeV4l2Camera(fixture(c.fixture));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->localizedName, c.name);
    EXPECT_EQ(d->uniqueID, c.id);
    EXPECT_EQ(d->kind, CaptureDeviceKind::externalCamera);
    ASSERT_EQ(d->formats.size(), c.formats);
    // Only pixel format and size are compared, since the expected formats carry no ranges.
    const CameraFormat& active = d->formats[d->activeFormat];
    EXPECT_EQ(std::tie(active.pixelFormat, active.width, active.height),
              std::tie(c.active.pixelFormat, c.active.width, c.active.height));
    EXPECT_EQ(offeredPresets(d->formats), c.presets);
    auto high = formatIndexForPreset(d->formats, P::high);
    ASSERT_TRUE(high);
    const CameraFormat& h = d->formats[*high];
    EXPECT_EQ(std::tie(h.pixelFormat, h.width, h.height), std::tie(c.high.pixelFormat, c.high.width, c.high.height));
  }
}

TEST(V4l2CameraMapping, RangesFromTheRecordedIntervals) {
  using F = CameraPixelFormat;
  auto webcam = *describeV4l2Camera(fixture("webcam_yuyv_mjpeg"));
  EXPECT_EQ(rangesOf(webcam, F::yuyv, 1920, 1080), (std::vector<FrameRateRange>{{5, 5}})) << "a span of one interval";
  EXPECT_EQ(rangesOf(webcam, F::yuyv, 640, 480), (std::vector<FrameRateRange>{{5, 30}})) << "stepwise: one range";
  EXPECT_EQ(rangesOf(webcam, F::mjpeg, 1920, 1080),
            (std::vector<FrameRateRange>{{30, 30}, {25, 25}, {20, 20}, {15, 15}, {10, 10}, {5, 5}}))
      << "each discrete interval is a range of one rate, in the driver's order";

  auto laptop = *describeV4l2Camera(fixture("laptop_discrete_only"));
  const auto ntsc = rangesOf(laptop, F::mjpeg, 1280, 720);
  // 30000/1001 is about 29.97. As a discrete interval it is a range whose minimum equals its
  // maximum.
  ASSERT_EQ(ntsc.size(), 2u);
  EXPECT_DOUBLE_EQ(ntsc[0].maxFrameRate, 30000.0 / 1001.0);
  EXPECT_EQ(ntsc[0].minFrameRate, ntsc[0].maxFrameRate);
  for (const auto& f : laptop.formats) EXPECT_NE(f.pixelFormat, F::bgra) << "H.264 is left out, not mistaken";

  auto card = *describeV4l2Camera(fixture("capture_card_fixed_size"));
  // The capture card's one size carries four ranges.
  EXPECT_EQ(rangesOf(card, F::nv12, 1920, 1080).size(), 4u);
  // High takes NV12 over YUYV at the same size and rate: the cheaper conversion.
  EXPECT_EQ(card.formats[*formatIndexForPreset(card.formats, CaptureSessionPreset::high)].pixelFormat, F::nv12);
}

// Only single-plane capture with streaming makes a camera. When V4L2_CAP_DEVICE_CAPS is set, the
// node's own device caps decide: the metadata case has video capture in capabilities but not in
// device caps, and is refused.
TEST(V4l2CameraMapping, OnlyNodesThatCaptureAndStreamAreCameras) {
  EXPECT_FALSE(describeV4l2Camera(fixture("webcam_metadata_node"))) << "the webcam's metadata node";
  struct Case {
    const char* name;
    std::uint32_t capabilities;
    std::uint32_t deviceCaps;
    bool camera;
  };
  const std::uint32_t dc = V4L2_CAP_DEVICE_CAPS;
  const Case cases[] = {
      {"capture and streaming", dc | V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING,
       V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING, true},
      {"metadata", dc | V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING,
       V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING, false},
      {"output only", dc | V4L2_CAP_VIDEO_OUTPUT | V4L2_CAP_STREAMING, V4L2_CAP_VIDEO_OUTPUT | V4L2_CAP_STREAMING, false},
      {"read() only", dc | V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_READWRITE, V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_READWRITE,
       false},
      {"multi-planar", dc | V4L2_CAP_VIDEO_CAPTURE_MPLANE | V4L2_CAP_STREAMING,
       V4L2_CAP_VIDEO_CAPTURE_MPLANE | V4L2_CAP_STREAMING, false},
      {"old driver without device caps", V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING, 0, true},
  };
  // Each case starts from the webcam's table and changes only the two capability words.
  for (const auto& c : cases) {
    V4l2Capabilities caps = fixture("webcam_yuyv_mjpeg");
    caps.capabilities = c.capabilities;
    caps.deviceCaps = c.deviceCaps;
    EXPECT_EQ(describeV4l2Camera(caps).has_value(), c.camera) << c.name;
  }
}

// The ID is the by-id link name, else the bus info, else the node path. Bus info starting
// "platform:" marks a built-in camera, and a card name of only spaces becomes "Camera".
TEST(V4l2CameraMapping, NameIdAndKind) {
  struct Case {
    const char* name;
    const char* card;
    const char* byId;
    const char* bus;
    const char* expectName;
    const char* expectId;
    CaptureDeviceKind kind;
  };
  const Case cases[] = {
      {"the by-id link wins", "Cam", "usb-Cam-video-index0", "usb-0000:00:14.0-2", "Cam", "usb-Cam-video-index0",
       CaptureDeviceKind::externalCamera},
      {"else the bus", "Cam", "", "usb-0000:00:14.0-2", "Cam", "usb-0000:00:14.0-2", CaptureDeviceKind::externalCamera},
      {"else the node", "Cam", "", "", "Cam", "/dev/video0", CaptureDeviceKind::externalCamera},
      {"the board's own bus is built in", "MIPI Camera", "", "platform:fe801000.csi", "MIPI Camera",
       "platform:fe801000.csi", CaptureDeviceKind::builtInWideAngleCamera},
      {"PCI is external", "Capture", "", "PCI:0000:03:00.0", "Capture", "PCI:0000:03:00.0",
       CaptureDeviceKind::externalCamera},
      {"a blank card name", "   ", "", "usb-1", "Camera", "usb-1", CaptureDeviceKind::externalCamera},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    V4l2Capabilities caps = fixture("webcam_yuyv_mjpeg");
    caps.card = c.card;
    caps.byIdName = c.byId;
    caps.busInfo = c.bus;
    auto d = describeV4l2Camera(caps);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->localizedName, c.expectName);
    EXPECT_EQ(d->uniqueID, c.expectId);
    EXPECT_EQ(d->kind, c.kind);
  }
}

// A discrete interval n/d is the rate d/n, so 1/30 gives 30, and 2/60 is the same rate and is kept
// once. For a span, the shorter interval gives the top rate: 1/60 and 1/1 give {1, 60}. A zero in
// either part, or a span whose first bound is longer than its second, gives nothing.
TEST(V4l2CameraMapping, IntervalAnswersToRanges) {
  using T = V4l2FrameInterval::Type;
  struct Case {
    const char* name;
    std::vector<V4l2FrameInterval> intervals;
    std::vector<FrameRateRange> ranges;
  };
  const Case cases[] = {
      {"discrete", {{T::discrete, {1, 30}, {}, {}, {}}, {T::discrete, {1, 15}, {}, {}, {}}}, {{30, 30}, {15, 15}}},
      {"repeats once", {{T::discrete, {1, 30}, {}, {}, {}}, {T::discrete, {2, 60}, {}, {}, {}}}, {{30, 30}}},
      {"continuous", {{T::continuous, {}, {1, 60}, {1, 1}, {}}}, {{1, 60}}},
      {"stepwise", {{T::stepwise, {}, {1, 120}, {1, 24}, {1, 1}}}, {{24, 120}}},
      {"a zero is no rate", {{T::discrete, {0, 30}, {}, {}, {}}, {T::discrete, {1, 0}, {}, {}, {}}}, {}},
      {"a span the wrong way round", {{T::stepwise, {}, {1, 5}, {1, 30}, {1, 1}}}, {}},
      {"none", {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(frameRateRanges(c.intervals), c.ranges) << c.name;
}

// The largest size comes first, then each preset size in range and on the step grid. With widths
// 48 to 1000 in steps of 100 only 1000x800 remains, and an all-zero span gives nothing.
TEST(V4l2CameraMapping, StepwiseSizesAskedAbout) {
  using Sizes = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  EXPECT_EQ(stepwiseCandidateSizes(16, 1920, 16, 16, 1080, 8), (Sizes{{1920, 1080}, {1280, 720}, {640, 480}}));
  EXPECT_EQ(stepwiseCandidateSizes(16, 4096, 2, 16, 2160, 2),
            (Sizes{{4096, 2160}, {3840, 2160}, {1920, 1080}, {1280, 720}, {640, 480}}))
      << "the largest first, then the preset sizes in reach";
  EXPECT_EQ(stepwiseCandidateSizes(48, 1000, 100, 48, 800, 100), (Sizes{{1000, 800}})) << "steps miss 640";
  EXPECT_EQ(stepwiseCandidateSizes(0, 0, 0, 0, 0, 0), Sizes{});
}

// Each fixture must survive JSON to capabilities to JSON unchanged, and capabilities to JSON and
// back must compare equal.
TEST(V4l2CameraMapping, JsonRoundTripKeepsEveryAnswer) {
  for (const char* name : {"webcam_yuyv_mjpeg", "webcam_metadata_node", "laptop_discrete_only", "capture_card_fixed_size"}) {
    const nlohmann::json recorded = fixtureJson(name);
    const V4l2Capabilities caps = v4l2CapabilitiesFromJson(recorded);
    EXPECT_EQ(toJson(caps), recorded) << name;
    EXPECT_EQ(v4l2CapabilitiesFromJson(toJson(caps)), caps) << name;
  }
  EXPECT_EQ(fourccText(V4L2_PIX_FMT_MJPEG), "MJPG");
  EXPECT_EQ(fourccFromText("YUYV"), V4L2_PIX_FMT_YUYV);
  // A fourcc text needs four characters; three give nothing.
  EXPECT_EQ(fourccFromText("YUY"), std::nullopt);
}

}  // namespace
}  // namespace cw::test
