// Which format serves each session preset.
#include <gtest/gtest.h>

#include "platform/media/CameraPresets.h"

namespace cw::test {
namespace {

using F = CameraPixelFormat;
using P = CaptureSessionPreset;

TEST(CameraPresets, FormatForPreset) {
  // The index comments are what the cases below expect formatIndexForPreset to return.
  const std::vector<CameraFormat> webcam = {
      {F::yuyv, 1920, 1080, {{5, 5}}},       // 0
      {F::mjpeg, 1920, 1080, {{30, 30}}},    // 1
      {F::yuyv, 1280, 720, {{10, 10}}},      // 2
      {F::mjpeg, 1280, 720, {{30, 30}}},     // 3
      {F::yuyv, 640, 480, {{30, 30}}},       // 4
      {F::mjpeg, 640, 480, {{30, 30}}},      // 5
      {F::yuyv, 3840, 2160, {{2, 2}}},       // 6: large but slow
  };
  struct Case {
    const char* name;
    std::vector<CameraFormat> formats;
    P preset;
    std::optional<std::size_t> index;
  };
  // For high, row 0 is the largest size but only 5 fps, and row 6 is larger still at 2 fps, so row
  // 1 (1920x1080 MJPEG at 30) wins. For 480p, rows 4 and 5 tie at 30 and YUYV is chosen.
  const Case cases[] = {
      {"High: largest size at 30 or more", webcam, P::high, 1},
      {"4K exists, however slow", webcam, P::size3840x2160, 6},
      {"1080p: the fastest of that size", webcam, P::size1920x1080, 1},
      {"480p: equal rates prefer YUYV to MJPEG", webcam, P::size640x480, 4},
      {"High when nothing reaches 30: the largest", {{F::yuyv, 640, 480, {{15, 15}}}, {F::yuyv, 1280, 720, {{10, 10}}}},
       P::high, 1},
      {"29.97 counts as 30", {{F::yuyv, 1920, 1080, {{29.97, 29.97}}}, {F::yuyv, 640, 480, {{60, 60}}}}, P::high, 0},
      {"missing size", {{F::yuyv, 640, 480, {{30, 30}}}}, P::size1280x720, std::nullopt},
      {"no formats", {}, P::high, std::nullopt},
      {"NV12 before YUYV", {{F::yuyv, 1920, 1080, {{60, 60}}}, {F::nv12, 1920, 1080, {{60, 60}}}}, P::high, 1},
  };
  // A missing size or an empty list gives nullopt.
  for (const auto& c : cases) EXPECT_EQ(formatIndexForPreset(c.formats, c.preset), c.index) << c.name;
  // high comes first, then a preset for each of the webcam's four sizes, largest first.
  EXPECT_EQ(offeredPresets(webcam),
            (std::vector<P>{P::high, P::size3840x2160, P::size1920x1080, P::size1280x720, P::size640x480}));
}

}  // namespace
}  // namespace cw::test
