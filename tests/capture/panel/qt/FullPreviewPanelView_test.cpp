#include "app/capture/panel/qt/FullPreviewPanelView.h"

#include <gtest/gtest.h>

#include "platform/ui/PaintedButton.h"
#include "tests/panels/qt/detail/PanelRig.h"

namespace cw::test {
namespace {

// A frame in three vertical bands (red, green, blue from left to right) over its width, or
// in three horizontal bands over its height.
CameraImageRef bands(int w, int h, bool vertical) {
  auto image = PixelBuffer::make(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int band = vertical ? x * 3 / w : y * 3 / h;
      std::uint8_t* p = image->mutableRow(y) + x * 4;
      p[0] = band == 2 ? 255 : 0;  // blue
      p[1] = band == 1 ? 255 : 0;  // green
      p[2] = band == 0 ? 255 : 0;  // red
      p[3] = 255;
    }
  return image;
}

class FullPreviewTest : public ::testing::Test {
 protected:
  PanelRig rig;
  int closes = 0;
  FullPreviewPanelView view{*rig.recording, [this] { ++closes; }, 12};
};

TEST_F(FullPreviewTest, WithoutAFrameItIsBlackWithTheCloseButton) {
  view.resize(440, 248);
  for (double ratio : kRatios) {
    const QImage image = renderWidget(view, ratio);
    for (auto [x, y] : {std::pair{220.0, 124.0}, {20.0, 200.0}, {400.0, 200.0}, {30.0, 10.0}})
      EXPECT_TRUE(near(probe(image, x, y), 0, 0, 0, 255)) << x << "," << y << " at " << ratio;
    // The button's square: 10 in from the top and right edges, 28 points, the xmark in its middle.
    EXPECT_EQ(view.closeButton().geometry(), QRect(402, 10, 28, 28));
    EXPECT_GT(probe(image, 416, 24).red(), 180) << "the white cross";
    EXPECT_TRUE(near(probe(image, 404, 24), 0, 0, 0, 255, 8)) << "black at 50 % over black";
    // Rounded corners of radius 12, cut out; the edge stroked with white at 18 %.
    EXPECT_EQ(probe(image, 0.5, 0.5).alpha(), 0);
    EXPECT_EQ(probe(image, 439.5, 247.5).alpha(), 0);
    const QColor edge = probe(image, 220, 0.25);
    EXPECT_GT(edge.red(), 15) << describe(edge);
  }
}

TEST_F(FullPreviewTest, AFrameFillsTheViewCutOnTheLongSides) {
  struct Case {
    const char* name;
    CameraImageRef frame;
    int w, h;
    // What shows at the left, centre and right (or top, centre and bottom).
    bool alongWidth;
    QColor first, middle, last;
  };
  const Case cases[] = {
      // 16:9 in a square: scaled to 782 x 440, 171 points cut on each side, so the outer
      // bands show 90 points of their 261.
      {"16:9 in a square", bands(160, 90, true), 440, 440, true, Qt::red, Qt::green, Qt::blue},
      // 4:3 in 16:9: scaled to 440 x 330, 41 points cut above and below.
      {"4:3 in 16:9", bands(120, 90, false), 440, 248, false, Qt::red, Qt::green, Qt::blue},
  };
  for (const Case& c : cases) {
    rig.recording->setCurrentFrame(c.frame);
    view.resize(c.w, c.h);
    for (double ratio : kRatios) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(ratio));
      const QImage image = renderWidget(view, ratio);
      const double mid = (c.alongWidth ? c.w : c.h) / 2.0;
      const double scaled = c.alongWidth ? c.h * 16.0 / 9 : c.w * 3.0 / 4;  // the picture's long side
      const double cut = (scaled - (c.alongWidth ? c.w : c.h)) / 2;
      ASSERT_GT(cut, 30) << "the picture overflows";
      auto at = [&](double along) {
        return c.alongWidth ? probe(image, along, c.h / 2.0) : probe(image, c.w / 2.0, along);
      };
      // A band a third of the picture wide begins at scaled / 3 - cut in the view.
      const double firstEnds = scaled / 3 - cut;
      EXPECT_TRUE(near(at(firstEnds - 6), c.first.red(), c.first.green(), c.first.blue(), 255, 12));
      EXPECT_TRUE(near(at(mid), c.middle.red(), c.middle.green(), c.middle.blue(), 255, 12));
      EXPECT_TRUE(near(at(mid * 2 - firstEnds + 6), c.last.red(), c.last.green(), c.last.blue(), 255, 12));
      // No black bars: the picture reaches every edge (inside the rounded outline).
      for (double along : {2.0, mid * 2 - 2})
        EXPECT_FALSE(near(at(along), 0, 0, 0, 255, 30)) << along;
    }
  }
}

TEST_F(FullPreviewTest, TheCloseButtonCallsOnCloseOncePerClick) {
  view.resize(440, 248);
  click(view.closeButton());
  EXPECT_EQ(closes, 1);
  click(view.closeButton());
  EXPECT_EQ(closes, 2);
  EXPECT_FALSE(rig.recording->isFullPreviewShowing()()) << "nothing else happens";
}

TEST_F(FullPreviewTest, AZeroSizedViewDrawsNothing) {
  rig.recording->setCurrentFrame(bands(16, 9, true));
  view.resize(0, 0);
  QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  view.render(&image);
  EXPECT_EQ(image.pixel(1, 1), 0u);
}

}  // namespace
}  // namespace cw::test
