/*
 * Tests the symbol icons: hasSymbol and symbolNames list the named icons the views use, symbolPath
 * returns an outline fitted to a rectangle, and paintSymbol fills that outline in a colour.
 * Rendering checks draw into small transparent images at device pixel ratios 1 and 2 and count
 * opaque pixels; shape checks probe points on paths built in a 100x100 box.
 */
#include "platform/ui/SymbolIcons.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <set>
#include <string>

#include "tests/ui/detail/OffscreenApp.h"

namespace cw::test {
namespace {

// Draws one symbol in the 12-point box at (6,6) of a 24-point image; at ratio 2 the image is 48x48
// pixels while painting stays in points.
QImage draw(std::string_view name, double ratio = 1) {
  QImage image(static_cast<int>(24 * ratio), static_cast<int>(24 * ratio), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  QPainter p(&image);
  paintSymbol(p, name, QRectF(6, 6, 12, 12), Qt::white);
  return image;
}

// Counts pixels whose alpha is above 128, that is more than half covered.
int coverage(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 128;
  return n;
}

TEST(SymbolIcons, EverySymbolTheViewsNameIsOurs) {
  const char* used[] = {"gearshape",      "arrow.counterclockwise", "backward.fill",   "forward.fill",
                        "play.fill",      "pause.fill",             "mic.fill",        "mic.slash.fill",
                        "lightswitch.on", "lightswitch.off",        "xmark",           "menubar.dock.rectangle",
                        // the settings window's sidebar and script tab
                        "rectangle.on.rectangle", "doc.text", "textformat", "play.circle",
                        "iphone.radiowaves.left.and.right", "video.fill", "video.circle", "keyboard",
                        "arrow.down.circle", "exclamationmark.circle", "folder", "square.and.arrow.down",
                        // the playback and shortcuts tabs
                        "checkmark.circle.fill", "circle", "text.word.spacing", "pianokey",
                        "exclamationmark.triangle.fill",
                        // the remote and updates tabs
                        "iphone", "checkmark", "arrow.down.circle.fill", "exclamationmark.triangle", "doc.on.doc",
                        // the recording panel
                        "chevron.up", "chevron.down", "person.and.background.dotted", "web.camera"};
  for (const char* name : used) EXPECT_TRUE(hasSymbol(name)) << name;
  // The count must match the list exactly, so a new symbol needs an entry here; the next line
  // shows the name lookup is case-sensitive.
  EXPECT_EQ(symbolNames().size(), std::size(used));
  EXPECT_FALSE(hasSymbol("Play.fill"));
  EXPECT_FALSE(hasSymbol(""));
}

TEST(SymbolIcons, EachSymbolFillsPartOfItsBoxOnlyAndDiffersFromTheOthers) {
  qtApp();
  std::set<std::string> seen;
  for (std::string_view name : symbolNames()) {
    for (double ratio : {1.0, 2.0}) {
      const QImage image = draw(name, ratio);
      const int covered = coverage(image);
      // At ratio 2 the 12-point box covers 24 x 24 = 576 pixels; a symbol must cover more than a
      // tenth of them but not all.
      const int box = static_cast<int>(12 * 12 * ratio * ratio);
      EXPECT_GT(covered, box / 10) << name << " at " << ratio;
      EXPECT_LT(covered, box) << name << " at " << ratio;
      // Nothing outside the 12-point box (antialiasing may touch its edge pixels).
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          // The box spans points 6 to 18, and half a point of slack on each side allows
          // antialiasing, so at ratio 2 pixels 11 to 36 may carry ink.
          const bool outside = x < 5.5 * ratio || x >= 18.5 * ratio || y < 5.5 * ratio || y >= 18.5 * ratio;
          if (outside) {
            ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << name << " at " << x << "," << y;
          }
        }
      }
    }
    const QImage one = draw(name);
    // The raw pixel bytes at ratio 1 act as a fingerprint; the set gains one entry per symbol only
    // if no two images are identical.
    seen.insert(std::string(reinterpret_cast<const char*>(one.constBits()), static_cast<std::size_t>(one.sizeInBytes())));
  }
  EXPECT_EQ(seen.size(), symbolNames().size()) << "two symbols look the same";
}

TEST(SymbolIcons, AnUnknownNameDrawsNothing) {
  qtApp();
  QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  EXPECT_FALSE(paintSymbol(p, "no.such.symbol", QRectF(0, 0, 24, 24), Qt::white));
  // Painting is finished before the pixels are read.
  p.end();
  EXPECT_EQ(coverage(image), 0);
  EXPECT_TRUE(symbolPath("no.such.symbol", QRectF(0, 0, 24, 24)).isEmpty());
}

TEST(SymbolIcons, TheSwitchShowsWhichWayItIsPressed) {
  // "on" fills the rocker's upper half, "off" its lower half.
  const QPainterPath on = symbolPath("lightswitch.on", QRectF(0, 0, 100, 100));
  const QPainterPath off = symbolPath("lightswitch.off", QRectF(0, 0, 100, 100));
  // Points at y 35 and y 65 lie on either side of the middle; each state must fill exactly one of
  // them.
  EXPECT_TRUE(on.contains(QPointF(50, 35)));
  EXPECT_FALSE(on.contains(QPointF(50, 65)));
  EXPECT_TRUE(off.contains(QPointF(50, 65)));
  EXPECT_FALSE(off.contains(QPointF(50, 35)));
}

TEST(SymbolIcons, TheChevronsPointTheWayTheyName) {
  // "down" has its point at the bottom and its arms at the top; "up" the other way round.
  const QPainterPath down = symbolPath("chevron.down", QRectF(0, 0, 100, 100));
  const QPainterPath up = symbolPath("chevron.up", QRectF(0, 0, 100, 100));
  // For down, the tip at (50,64) and an arm at (20,36) are filled while (50,36), between the arms,
  // stays empty; up mirrors this.
  EXPECT_TRUE(down.contains(QPointF(50, 64)));
  EXPECT_TRUE(down.contains(QPointF(20, 36)));
  EXPECT_FALSE(down.contains(QPointF(50, 36)));
  EXPECT_TRUE(up.contains(QPointF(50, 36)));
  EXPECT_TRUE(up.contains(QPointF(20, 64)));
  EXPECT_FALSE(up.contains(QPointF(50, 64)));
}

TEST(SymbolIcons, TheEyelinePersonStandsClearOfItsDottedBackground) {
  const QPainterPath p = symbolPath("person.and.background.dotted", QRectF(0, 0, 100, 100));
  EXPECT_TRUE(p.contains(QPointF(50, 40))) << "the head";
  EXPECT_TRUE(p.contains(QPointF(50, 75))) << "the shoulders";
  EXPECT_FALSE(p.contains(QPointF(30, 30))) << "the background is hollow";
  // The frame is a row of dots: along its top edge both ink and gaps are found.
  int ink = 0, gaps = 0;
  // Probes y 10 at each whole x from 24 to 76, counting inside points as ink and the rest as gaps;
  // more than five of each shows a broken line rather than a solid or missing edge.
  for (double x = 24; x <= 76; x += 1) (p.contains(QPointF(x, 10)) ? ink : gaps)++;
  EXPECT_GT(ink, 5);
  EXPECT_GT(gaps, 5);
}

TEST(SymbolIcons, TheTrayScreenIsAnOutlineWithABarAlongItsTop) {
  const QPainterPath screen = symbolPath("menubar.dock.rectangle", QRectF(0, 0, 100, 100));
  struct Case {
    double x, y;
    bool filled;
  };
  const Case cases[] = {
      {50, 20, true},  {50, 36, true},  // the bar, the full width of the top edge
      {12, 30, true},  {88, 30, true},
      {50, 55, false}, {30, 65, false},  // the screen is hollow
      {10, 60, true},  {90, 60, true},  {50, 80, true},  // its sides and bottom edge
      {50, 10, false}, {50, 90, false},  // above and below it
      {7, 17, false},  {93, 83, false},  // the rounded corners
  };
  // contains follows the path's fill rule, so the hollow centre must come out false even though
  // the outline surrounds it.
  for (const Case& c : cases) EXPECT_EQ(screen.contains(QPointF(c.x, c.y)), c.filled) << c.x << "," << c.y;
}

}  // namespace
}  // namespace cw::test
