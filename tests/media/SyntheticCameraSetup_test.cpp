// What CUEWRIGHT_CAMERA asks for.
#include <gtest/gtest.h>

#include "platform/media/SyntheticCameraSetup.h"

namespace cw::test {
namespace {

using Sizes = std::vector<std::pair<int, int>>;
using Ranges = std::vector<FrameRateRange>;

// Only the exact lowercase words "synthetic" and "synthetic-mjpeg" ask, alone or followed by a
// colon; a capital, any extra letter after either word, or a bare trailing dash does not.
TEST(SyntheticCameraSetup, WhoAsks) {
  EXPECT_TRUE(asksForSyntheticCameras("synthetic"));
  EXPECT_TRUE(asksForSyntheticCameras("synthetic:Desk"));
  EXPECT_TRUE(asksForSyntheticCameras("synthetic-mjpeg"));
  EXPECT_TRUE(asksForSyntheticCameras("synthetic-mjpeg:Desk"));
  EXPECT_FALSE(asksForSyntheticCameras("synthetic-"));
  EXPECT_FALSE(asksForSyntheticCameras("synthetic-mjpegs"));
  EXPECT_FALSE(asksForSyntheticCameras(""));
  EXPECT_FALSE(asksForSyntheticCameras("v4l2"));
  EXPECT_FALSE(asksForSyntheticCameras("synthetically"));
  EXPECT_FALSE(asksForSyntheticCameras("Synthetic"));
}

// Returns a copy with the mjpeg flag set, so an expected MJPEG camera can be written like a plain
// one.
SyntheticCameraSetup mjpeg(SyntheticCameraSetup setup) {
  setup.mjpeg = true;
  return setup;
}

// A name alone keeps the default sizes and ranges, "=" replaces the sizes, and "@" replaces the
// ranges. A lone rate such as 60 becomes the range {60, 60}, and "1-30" becomes {1, 30}. Cameras
// are split on ";" with the space after it dropped, and a camera without "=" keeps every default.
TEST(SyntheticCameraSetup, Parses) {
  const SyntheticCameraSetup standard;
  struct Case {
    const char* value;
    std::vector<SyntheticCameraSetup> cameras;
  };
  const Case cases[] = {
      {"synthetic", {standard}},
      {"synthetic:Desk Cam", {{"Desk Cam", standard.sizes, standard.ranges}}},
      {"synthetic:Desk Cam=1280x720", {{"Desk Cam", Sizes{{1280, 720}}, standard.ranges}}},
      {"synthetic:Desk=1280x720,640x480@1-30,60",
       {{"Desk", Sizes{{1280, 720}, {640, 480}}, Ranges{{1, 30}, {60, 60}}}}},
      {"synthetic:Slow=@29.97", {{"Slow", standard.sizes, Ranges{{29.97, 29.97}}}}},
      {"synthetic:Desk=640x480; cuewright Camera=1280x720@30",
       {{"Desk", Sizes{{640, 480}}, standard.ranges}, {"cuewright Camera", Sizes{{1280, 720}}, Ranges{{30, 30}}}}},
      {"synthetic-mjpeg", {mjpeg(standard)}},
      {"synthetic-mjpeg:Desk=1920x1080@30; Side",
       {mjpeg({"Desk", Sizes{{1920, 1080}}, Ranges{{30, 30}}}), mjpeg({"Side", standard.sizes, standard.ranges})}},
  };
  // Each value must give an empty error and exactly the expected cameras, in the same order.
  for (const auto& c : cases) {
    SyntheticCameraSetupResult r = parseSyntheticCameraSetup(c.value);
    EXPECT_EQ(r.error, "") << c.value;
    EXPECT_EQ(r.cameras, c.cameras) << c.value;
  }
}

// Covers an empty list or name, a size without height, zero or 641 or 99999 as a width, and an
// empty, reversed, non-numeric, zero, NaN or 1000 rate. Any fault must give an error and no
// cameras at all, not the ones parsed before it.
TEST(SyntheticCameraSetup, RefusesWhatItDoesNotUnderstand) {
  for (const char* value : {"synthetic:", "synthetic:;Desk", "synthetic:=640x480", "synthetic:Desk=640", "synthetic:Desk=0x480",
                            "synthetic:Desk=641x480", "synthetic:Desk=99999x480", "synthetic:Desk=640x480@",
                            "synthetic:Desk=640x480@30-1", "synthetic:Desk=640x480@abc", "synthetic:Desk=640x480@0",
                            "synthetic:Desk=640x480@nan", "synthetic:Desk=640x480@1000", "synthetic-mjpeg:",
                            "synthetic-mjpeg:Desk=641x480", "v4l2"}) {
    SyntheticCameraSetupResult r = parseSyntheticCameraSetup(value);
    EXPECT_NE(r.error, "") << value;
    EXPECT_TRUE(r.cameras.empty()) << value;
  }
}

}  // namespace
}  // namespace cw::test
