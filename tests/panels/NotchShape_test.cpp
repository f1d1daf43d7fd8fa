#include "app/panels/NotchShape.h"

#include <gtest/gtest.h>

#include <vector>

namespace cw::test {
namespace {

using K = PathElement::Kind;

TEST(NotchShape, OutlineOfTheNotchPanel) {
  PanelPath p = NotchShape{19, 24}.path({0, 0, 600, 150});
  const std::vector<PathElement> expected{
      {K::moveTo, {0, 0}, {}},
      {K::quadTo, {19, 19}, {19, 0}},      // top-left flare
      {K::lineTo, {19, 126}, {}},
      {K::quadTo, {43, 150}, {19, 150}},   // bottom-left corner
      {K::lineTo, {557, 150}, {}},
      {K::quadTo, {581, 126}, {581, 150}}, // bottom-right corner
      {K::lineTo, {581, 19}, {}},
      {K::quadTo, {600, 0}, {581, 0}},     // top-right flare
      {K::lineTo, {0, 0}, {}},             // top edge last, right to left
  };
  EXPECT_EQ(p.elements, expected);
  EXPECT_FALSE(p.isClosed());
}

TEST(NotchShape, NothingIsClamped) {
  // 86 x 43 is the smallest clean outline for (19, 24): the bottom edge and the sides have no length.
  PanelPath clean = NotchShape{19, 24}.path({0, 0, 86, 43});
  EXPECT_EQ(clean.elements[3].to, (Point{43, 43}));
  EXPECT_EQ(clean.elements[4].to, (Point{43, 43}));
  EXPECT_EQ(clean.elements[2].to, (Point{19, 19}));
  // Smaller, the corners cross over.
  PanelPath crossed = NotchShape{19, 24}.path({0, 0, 60, 30});
  EXPECT_GT(crossed.elements[3].to.x, crossed.elements[4].to.x);
}

TEST(NotchShape, AnimatableDataIsBothRadii) {
  NotchShape s;
  EXPECT_EQ(s.animatableData(), (std::pair<double, double>{19, 24}));
  s.setAnimatableData({10, 12});
  EXPECT_EQ(s, (NotchShape{10, 12}));
}

}  // namespace
}  // namespace cw::test
