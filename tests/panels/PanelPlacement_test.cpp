/*
 * Checks the pure placement math for the panels along a display's top edge. housingCentreX finds
 * the horizontal centre, using the gap between the two auxiliary top areas when both are usable
 * and the frame's middle otherwise. The notch panel and the teleprompter are centred on that x.
 * The controls and recording panels sit 6 points to either side of the teleprompter, and the full
 * preview hangs below the recording panel. The helpers build screens whose frames have non-zero or
 * negative origins, so that every result is tested in global coordinates.
 */
#include "app/panels/PanelPlacement.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/fakes/FakeScreenProvider.h"

namespace cw::test {
namespace {

// A 1600-wide display whose auxiliary areas end at 740 and start at 860: housing centre 800.
ScreenInfo housing740to860(double y = 0) {
  // The frame's y is moved together with both auxiliary areas, so that a display placed above
  // another keeps its housing on its own top edge.
  ScreenInfo s = FakeScreenProvider::plain(1600, 1000, 5);
  s.frame.y = y;
  s.topInset = 32;
  s.auxiliaryTopLeftArea = Rect{0, y, 740, 32};
  s.auxiliaryTopRightArea = Rect{860, y, 740, 32};
  return s;
}

// A second display right of a first one: its frame does not start at 0.
ScreenInfo plainAt(double x, double y, double w, double h) {
  ScreenInfo s = FakeScreenProvider::plain(w, h, 9);
  s.frame = Rect{x, y, w, h};
  return s;
}

// Expected centres: (500 + 700) / 2 = 600 for the off-centre housing. When only one auxiliary area
// exists, or one is the infinite empty rectangle, the result falls back to the frame middle (800).
// The frame's x is added in, so 1600 + 960 = 2560 and -200 + 720 = 520.
TEST(PanelPlacement, HousingCentreFollowsAuxiliaryAreasElseFrameMiddle) {
  const double inf = std::numeric_limits<double>::infinity();
  ScreenInfo leftOnly = housing740to860();
  leftOnly.auxiliaryTopRightArea.reset();
  ScreenInfo nullArea = housing740to860();
  nullArea.auxiliaryTopLeftArea = Rect{inf, inf, 0, 0};
  ScreenInfo offCentre = FakeScreenProvider::plain(1600, 1000);
  offCentre.auxiliaryTopLeftArea = Rect{0, 0, 500, 32};
  offCentre.auxiliaryTopRightArea = Rect{700, 0, 900, 32};

  struct Case {
    const char* what;
    ScreenInfo screen;
    double centre;
  } cases[] = {
      {"housing 740..860", housing740to860(), 800},
      {"housing off the middle", offCentre, 600},
      {"no housing", FakeScreenProvider::plain(1000, 800), 500},
      {"only one auxiliary area", leftOnly, 800},
      {"a null auxiliary area", nullArea, 800},
      {"second display at x 1600", plainAt(1600, 0, 1920, 1080), 2560},
      {"display above, negative y", plainAt(-200, -900, 1440, 900), 520},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(housingCentreX(c.screen), c.centre) << c.what;
}

// Each x is the centre less half the width, for example 800 - 200 = 600 and 2560 - 250 = 2310.
// Each y is the frame's top plus the gap.
TEST(PanelPlacement, NotchOriginHangsFromTheTopEdgeWithTheGap) {
  struct Case {
    ScreenInfo screen;
    double width, height, gap;
    Point origin;
  } cases[] = {
      {housing740to860(), 400, 120, 0, {600, 0}},
      {housing740to860(), 400, 120, 10, {600, 10}},
      {housing740to860(-900), 200, 50, 0, {700, -900}},
      {FakeScreenProvider::plain(1000, 800), 300, 80, 0, {350, 0}},
      {plainAt(1600, 0, 1920, 1080), 500, 100, 0, {2310, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(notchOrigin(c.screen, c.width, c.height, c.gap), c.origin) << c.width << " x " << c.height;
  }
  EXPECT_EQ(notchOrigin(housing740to860(), 400, 120), (Point{600, 0})) << "gap defaults to 0";
}

// The controls panel is 248 wide and ends 6 before the teleprompter: 550 - 6 - 248 = 296. The
// recording panel starts 6 after it: 550 + 500 + 6 = 1056. The teleprompter's height is the
// setting less 28 (200 → 172).
TEST(PanelPlacement, ThreePanelsAlongTheTopEdge) {
  // Width 500 on the 740..860 housing: centre 800, teleprompter x 550, controls 296, recording 1056.
  ScreenInfo s = housing740to860();
  EXPECT_EQ(teleprompterPanelFrame(s, 500, 200), (Rect{550, 0, 500, 172}));
  EXPECT_EQ(controlsPanelFrame(s, 500), (Rect{296, 0, 248, 36}));
  EXPECT_EQ(recordingPanelFrame(s, 500, false, false), (Rect{1056, 0, 248, 36}));

  ScreenInfo plain = FakeScreenProvider::plain(1000, 800);
  EXPECT_EQ(teleprompterPanelFrame(plain, 400, 120), (Rect{300, 0, 400, 92}));
  EXPECT_EQ(controlsPanelFrame(plain, 400), (Rect{46, 0, 248, 36}));
  EXPECT_EQ(recordingPanelFrame(plain, 400, false, false), (Rect{706, 0, 248, 36}));

  ScreenInfo second = plainAt(1600, 100, 1920, 1080);
  EXPECT_EQ(teleprompterPanelFrame(second, 400, 120), (Rect{2360, 100, 400, 92}));
  EXPECT_EQ(controlsPanelFrame(second, 400).y, 100);
}

// 76 - 28 lands exactly on the 48 floor. Zero and NaN settings also give 48, so a bad setting
// never yields a smaller or undefined panel.
TEST(PanelPlacement, FloatingPanelHeightIsTheSettingLess28ButAtLeast48) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double setting, height;
  } cases[] = {{80, 52}, {200, 172}, {76, 48}, {60, 48}, {0, 48}, {nan, 48}};
  ScreenInfo s = housing740to860();
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(teleprompterPanelFrame(s, 500, c.setting).height, c.height) << c.setting;
}

// The panel grows to 206 only when it is expanded and the full preview is off. A full preview
// keeps it at 36 even when expanded.
TEST(PanelPlacement, RecordingPanelHeights) {
  struct Case {
    bool fullPreview, expanded;
    double height;
  } cases[] = {{false, false, 36}, {false, true, 206}, {true, false, 36}, {true, true, 36}};
  ScreenInfo s = housing740to860();
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(recordingPanelHeight(c.fullPreview, c.expanded), c.height) << c.fullPreview << c.expanded;
    EXPECT_EQ(recordingPanelFrame(s, 500, c.fullPreview, c.expanded), (Rect{1056, 0, 248, c.height}));
  }
}

// The preview is inset 14 from the panel's x (1056 → 1070), is 440 wide, and starts 12 below the
// panel's bottom. Its height is 440 / aspect (4/3 → 330). A zero, negative, NaN or infinite aspect
// falls back to the 16/9 height of 247.5.
TEST(PanelPlacement, FullPreviewHangsBelowTheRecordingPanel) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    double aspect, height;
  } cases[] = {
      {"16/9", 16.0 / 9.0, 247.5}, {"0", 0, 247.5},     {"negative", -1, 247.5},
      {"4/3", 4.0 / 3.0, 330},     {"NaN", nan, 247.5}, {"infinite", inf, 247.5},
  };
  Rect recording{1056, 0, 248, 36};
  for (const auto& c : cases) {
    Rect f = fullPreviewPanelFrame(recording, c.aspect);
    EXPECT_DOUBLE_EQ(f.x, 1070) << c.what;
    EXPECT_DOUBLE_EQ(f.y, 48) << c.what << ": 12 below the panel's bottom edge";
    EXPECT_DOUBLE_EQ(f.width, 440) << c.what;
    EXPECT_NEAR(f.height, c.height, 1e-9) << c.what;
  }
  EXPECT_DOUBLE_EQ(fullPreviewPanelFrame(Rect{0, 100, 248, 36}, 16.0 / 9.0).y, 148) << "follows the panel's y";
}

// The frame is exactly the requested size, centred on the housing, at the frame's top. In the
// third case 586 + 170 puts the centre at 756.
TEST(PanelPlacement, NotchPanelIsExactlyTheSettingUnderTheHousing) {
  struct Case {
    ScreenInfo screen;
    double w, h;
    Rect frame;
  } cases[] = {
      {housing740to860(), 400, 120, {600, 0, 400, 120}},
      {FakeScreenProvider::plain(1000, 800), 300, 90, {350, 0, 300, 90}},
      {FakeScreenProvider::withHousing(1512, 982, 312, 32, 7), 340, 150, {586, 0, 340, 150}},
      {housing740to860(-900), 200, 80, {700, -900, 200, 80}},
  };
  for (const auto& c : cases) EXPECT_EQ(notchPanelFrame(c.screen, c.w, c.h), c.frame) << c.w << " x " << c.h;
}

}  // namespace
}  // namespace cw::test
