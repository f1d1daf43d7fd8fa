/*
 * Checks the outline that FlaredPanelShape and notchOutlinePath build for a panel whose top
 * corners flare outwards and whose bottom corners are rounded, and the bottom radius that
 * flaredBottomRadius allows. The path starts at the rectangle's top-left, runs the full top edge,
 * and then goes round clockwise through the right flare, the body and the left flare back to the
 * start. The expected points show a flare of 14 inset from each side.
 */
#include "app/panels/FlaredPanelShape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cw::test {
namespace {

using K = PathElement::Kind;

TEST(FlaredPanelShape, ControlsPanelOutline) {
  // With a bottom radius of 12 in a 248 x 36 rectangle, the body runs from x 14 to 234 (248 - 14).
  // The bottom corners start at y 24 (36 - 12) and end at x 222 and 26.
  PanelPath p = FlaredPanelShape{12}.path({0, 0, 248, 36});
  const std::vector<PathElement> expected{
      {K::moveTo, {0, 0}, {}},
      {K::lineTo, {248, 0}, {}},                    // full-width top edge first
      {K::quadTo, {234, 14}, {234, 0}},             // top-right flare
      {K::lineTo, {234, 24}, {}},
      {K::quadTo, {222, 36}, {234, 36}},            // bottom-right corner
      {K::lineTo, {26, 36}, {}},
      {K::quadTo, {14, 24}, {14, 36}},              // bottom-left corner
      {K::lineTo, {14, 14}, {}},
      {K::quadTo, {0, 0}, {14, 0}},                 // top-left flare back to the start
      {K::close, {}, {}},
  };
  EXPECT_EQ(p.elements, expected);
  EXPECT_TRUE(p.isClosed());
}

struct RadiusCase {
  std::string name;
  Rect rect;
  double requested;
  double flare;
  double effective;
};

// Every expected value is the smallest of three numbers: the requested radius, half the height,
// and half the body width (the width less two flares). For example, 60 wide gives (60 - 28) / 2 =
// 16. Nothing is clamped at zero, so a width of 20 gives -4.
TEST(FlaredPanelShape, EffectiveBottomRadius) {
  const std::vector<RadiusCase> cases{
      {"controls panel", {0, 0, 248, 36}, 12, 14, 12},
      {"radius 22 at height 36 shrinks to half the height", {0, 0, 248, 36}, 22, 14, 18},
      {"teleprompter at its lowest height keeps 22", {0, 0, 600, 48}, 22, 14, 22},
      {"expanded recording panel", {0, 0, 248, 206}, 12, 14, 12},
      {"a body narrower than twice the radius", {0, 0, 60, 200}, 22, 14, 16},
      {"narrower than twice the flare: negative", {0, 0, 20, 100}, 22, 14, -4},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(flaredBottomRadius(c.rect, c.requested, c.flare), c.effective) << c.name;
}

TEST(FlaredPanelShape, NarrowBodyShrinksTheBottomEdgeToAPoint) {
  // The effective radius here is 16. The right corner ends at 46 - 16 and the left corner starts
  // at 14 + 16, so the bottom edge has no length.
  PanelPath p = notchOutlinePath({0, 0, 60, 200}, 22, 14);
  // The bottom edge runs from (R - rb, maxY) to (L + rb, maxY): both are x = 30.
  EXPECT_EQ(p.elements[4].to, (Point{30, 200}));
  EXPECT_EQ(p.elements[5].to, (Point{30, 200}));
}

TEST(FlaredPanelShape, OutlineInAnOffsetRectangle) {
  // The rectangle starts at (10, 20) and is 100 x 60, so maxX is 110 and the right body edge is at
  // 96. The flare ends at y 34 (20 + 14). The radius stays 22, because half the height is 30 and
  // half the body width is 36.
  PanelPath p = notchOutlinePath({10, 20, 100, 60}, 22, 14);
  EXPECT_EQ(p.elements.front().to, (Point{10, 20}));
  EXPECT_EQ(p.elements[1].to, (Point{110, 20}));
  EXPECT_EQ(p.elements[2].control, (Point{96, 20}));
  EXPECT_EQ(p.elements[2].to, (Point{96, 34}));
  EXPECT_EQ(p.elements[3].to, (Point{96, 58}));  // maxY 80 less rb 22
  EXPECT_EQ(p.elements[8].to, (Point{10, 20}));
  // FlaredPanelShape with radius 22 gives the same elements as notchOutlinePath with flare 14.
  EXPECT_EQ(FlaredPanelShape{22}.path({10, 20, 100, 60}).elements, p.elements);
}

}  // namespace
}  // namespace cw::test
