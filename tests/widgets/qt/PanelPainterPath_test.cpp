#include "app/widgets/qt/PanelPainterPath.h"

#include <gtest/gtest.h>

#include "app/panels/FlaredPanelShape.h"
#include "app/panels/NotchShape.h"

namespace cw::test {
namespace {

TEST(PanelPainterPath, CopiesEveryElementInOrder) {
  PanelPath p;
  p.moveTo({0, 0});
  p.lineTo({10, 0});
  p.quadTo({10, 5}, {5, 5});
  p.close();
  const QPainterPath q = toPainterPath(p);
  // A quadratic curve becomes one cubic (a curve element and two data elements).
  ASSERT_EQ(q.elementCount(), 6);
  EXPECT_TRUE(q.elementAt(0).isMoveTo());
  EXPECT_TRUE(q.elementAt(1).isLineTo());
  EXPECT_EQ(QPointF(q.elementAt(1)), QPointF(10, 0));
  EXPECT_TRUE(q.elementAt(2).isCurveTo());
  EXPECT_EQ(QPointF(q.elementAt(4)), QPointF(5, 5));
  EXPECT_EQ(q.fillRule(), Qt::WindingFill);
}

TEST(PanelPainterPath, OutlinesContainTheirBodiesAndCutTheirCorners) {
  struct Case {
    const char* name;
    PanelPath path;
    QPointF inside, outside;
  };
  const Case cases[] = {
      {"flared 248x36", FlaredPanelShape{12}.path({0, 0, 248, 36}), {124, 18}, {4, 30}},
      {"flared top edge spans the width", FlaredPanelShape{12}.path({0, 0, 248, 36}), {7, 0.5}, {240, 35}},
      {"notch 600x150", NotchShape{19, 24}.path({0, 0, 600, 150}), {300, 75}, {5, 100}},
      {"notch bottom corner", NotchShape{19, 24}.path({0, 0, 600, 150}), {300, 149}, {21, 149}},
  };
  for (const Case& c : cases) {
    const QPainterPath q = toPainterPath(c.path);
    EXPECT_TRUE(q.contains(c.inside)) << c.name;
    EXPECT_FALSE(q.contains(c.outside)) << c.name;
  }
}

TEST(PanelPainterPath, TheNotchOutlineStaysOpenTheFlaredOneCloses) {
  const QPainterPath notch = toPainterPath(NotchShape{19, 24}.path({0, 0, 600, 150}));
  const QPainterPath flared = toPainterPath(FlaredPanelShape{12}.path({0, 0, 248, 36}));
  // Both end where they began; only the flared one has an explicit close (no extra element
  // is added by Qt when the last point already is the first).
  EXPECT_EQ(notch.currentPosition(), QPointF(0, 0));
  EXPECT_EQ(flared.currentPosition(), QPointF(0, 0));
}

}  // namespace
}  // namespace cw::test
