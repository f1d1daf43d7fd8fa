/*
 * Checks PanelResizeDrag, which turns a pointer drag on one of the notch panel's bottom corner
 * handles into new width and height values on the model. mousePressed records the pointer and the
 * starting size and returns the resize cursor. Each mouseDragged then derives the size from that
 * start, limits it, and writes the width before the height. mouseReleased or endDrag finishes the
 * drag. The enter, exit and move handlers answer which cursor to show. A drag holds no state
 * between moves beyond its start, so coming back from a limit follows the pointer exactly.
 */
#include "app/panels/PanelResizeDrag.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fakes/ModelRig.h"

namespace cw::test {
namespace {

// Panel 480 x 150 on the rig's display; the drag starts with the pointer at (700, 300).
struct DragRig : ModelRig {
  // The same start point is used for every case, so each expected size is simply 480 x 150 changed
  // by the offsets.
  const Point start{700, 300};
  DragRig() {
    model->setNotchPanelWidth(480);
    model->setNotchPanelHeight(150);
  }
  [[nodiscard]] Size panel() const { return {model->notchPanelWidth()(), model->notchPanelHeight()()}; }
};

struct DragCase {
  std::string name;
  PanelResizeCorner corner;
  double dx, dy;  // pointer movement, y down
  Size size;
};

// The panel stays centred, so its width changes by twice the horizontal move: 30 right on the
// right handle gives 480 + 60. The left handle gets the opposite sign. Height follows the vertical
// move for both handles. In this rig the limits are 219 to 936 for the width and 80 to 855 for the
// height.
TEST(PanelResizeDrag, SizeFollowsThePointerWithinTheLimits) {
  using enum PanelResizeCorner;
  const std::vector<DragCase> cases{
      {"right handle 30 right: 60 wider", bottomRight, 30, 0, {540, 150}},
      {"left handle 30 right: 60 narrower", bottomLeft, 30, 0, {420, 150}},
      {"left handle 30 left: 60 wider", bottomLeft, -30, 0, {540, 150}},
      {"right handle 40 down: 40 taller", bottomRight, 0, 40, {480, 190}},
      {"left handle 40 down: 40 taller", bottomLeft, 0, 40, {480, 190}},
      {"40 up: 40 shorter", bottomRight, 0, -40, {480, 110}},
      {"far up: held at the lowest height", bottomLeft, 0, -500, {480, 80}},
      {"far down: held at the highest height", bottomRight, 0, 2000, {480, 855}},
      {"far left: held at the narrowest width", bottomRight, -200, 0, {219, 150}},
      {"far right: held at the widest width", bottomRight, 300, 0, {936, 150}},
      {"diagonal", bottomRight, 10, 10, {500, 160}},
  };
  for (const auto& c : cases) {
    DragRig rig;
    PanelResizeDrag drag(c.corner);
    ASSERT_TRUE(drag.mousePressed(rig.start, rig.model.get())) << c.name;
    drag.mouseDragged({rig.start.x + c.dx, rig.start.y + c.dy});
    EXPECT_EQ(rig.panel(), c.size) << c.name;
  }
}

// The second move is measured from the start, not from the clamped size: 480 - 2 × 50 = 380 and
// 150 - 20 = 130. Returning to the start restores 480 x 150 in both the model and the stored
// preferences.
TEST(PanelResizeDrag, ComingBackInsideFollowsThePointerFromTheStart) {
  DragRig rig;
  PanelResizeDrag drag(PanelResizeCorner::bottomRight);
  ASSERT_TRUE(drag.mousePressed(rig.start, rig.model.get()));
  drag.mouseDragged({rig.start.x - 200, rig.start.y - 500});
  EXPECT_EQ(rig.panel(), (Size{219, 80}));
  drag.mouseDragged({rig.start.x - 50, rig.start.y - 20});  // nothing accumulated at the limits
  EXPECT_EQ(rig.panel(), (Size{380, 130}));
  drag.mouseDragged(rig.start);
  EXPECT_EQ(rig.panel(), (Size{480, 150}));
  EXPECT_DOUBLE_EQ(rig.prefs->doubleValue("cw.notchPanelWidth").value_or(0), 480);
  EXPECT_DOUBLE_EQ(rig.prefs->doubleValue("cw.notchPanelHeight").value_or(0), 150);
}

// Each value's change stream records when it fires, so the order of the two writes inside a single
// move can be checked.
TEST(PanelResizeDrag, WidthIsWrittenBeforeHeight) {
  DragRig rig;
  std::vector<std::string> writes;
  Cancellable w = rig.model->notchPanelWidth().changes().sink([&](double) { writes.push_back("width"); });
  Cancellable h = rig.model->notchPanelHeight().changes().sink([&](double) { writes.push_back("height"); });
  PanelResizeDrag drag(PanelResizeCorner::bottomLeft);
  ASSERT_TRUE(drag.mousePressed(rig.start, rig.model.get()));
  drag.mouseDragged({rig.start.x + 5, rig.start.y + 5});
  EXPECT_EQ(writes, (std::vector<std::string>{"width", "height"}));
}

// Without a model, the press is refused, so later moves and the release have nothing to act on and
// return nothing.
TEST(PanelResizeDrag, PressWithoutAModelIsIgnored) {
  PanelResizeDrag drag(PanelResizeCorner::bottomRight);
  EXPECT_EQ(drag.mousePressed({1, 2}, nullptr), std::nullopt);
  EXPECT_FALSE(drag.isDragging());
  drag.mouseDragged({50, 50});  // nothing to write to, nothing happens
  EXPECT_EQ(drag.mouseReleased(), std::nullopt);
}

// The press answers the cursor for the handle's own corner and keeps the pointer and size it
// started from.
TEST(PanelResizeDrag, DragRecordsItsStart) {
  DragRig rig;
  PanelResizeDrag drag(PanelResizeCorner::bottomLeft);
  EXPECT_EQ(drag.mousePressed(rig.start, rig.model.get()), CursorShape::resizeBottomLeft);
  EXPECT_TRUE(drag.isDragging());
  EXPECT_EQ(drag.startMouseScreen(), rig.start);
  EXPECT_EQ(drag.startWidth(), 480);
  EXPECT_EQ(drag.startHeight(), 150);
}

// Exiting during a drag returns nullopt, so the resize cursor stays until the release, which
// answers the arrow. A second release, with no drag left, answers nothing.
TEST(PanelResizeDrag, CursorAnswers) {
  DragRig rig;
  PanelResizeDrag drag(PanelResizeCorner::bottomRight);
  EXPECT_EQ(drag.mouseEntered(), CursorShape::resizeBottomRight);
  EXPECT_TRUE(drag.isInside());
  EXPECT_EQ(drag.mouseMoved(), CursorShape::resizeBottomRight);
  EXPECT_EQ(drag.mouseExited(), CursorShape::arrow);
  EXPECT_FALSE(drag.isInside());

  // Leaving during a drag keeps the resize cursor; releasing outside sets the arrow.
  EXPECT_EQ(drag.mouseEntered(), CursorShape::resizeBottomRight);
  ASSERT_TRUE(drag.mousePressed(rig.start, rig.model.get()));
  EXPECT_EQ(drag.mouseExited(), std::nullopt);
  EXPECT_EQ(drag.mouseMoved(), CursorShape::resizeBottomRight);
  EXPECT_EQ(drag.mouseReleased(), CursorShape::arrow);
  EXPECT_FALSE(drag.isDragging());
  EXPECT_EQ(drag.mouseReleased(), std::nullopt);

  EXPECT_EQ(PanelResizeDrag(PanelResizeCorner::bottomLeft).resizeCursor(), CursorShape::resizeBottomLeft);
}

// The 10-point move had already made the panel 500 wide. endDrag stops all later writes in the
// same way a release does.
TEST(PanelResizeDrag, HidingTheViewEndsTheDrag) {
  DragRig rig;
  PanelResizeDrag drag(PanelResizeCorner::bottomRight);
  ASSERT_TRUE(drag.mousePressed(rig.start, rig.model.get()));
  drag.mouseDragged({rig.start.x + 10, rig.start.y});
  EXPECT_EQ(drag.endDrag(), CursorShape::arrow);
  EXPECT_FALSE(drag.isDragging());
  drag.mouseDragged({rig.start.x + 100, rig.start.y + 100});  // a late move writes nothing
  EXPECT_EQ(rig.panel(), (Size{500, 150}));
}

// The tracking area needs both dimensions above zero. A zero width or a zero height is refused.
TEST(PanelResizeDrag, TrackingAreaNeedsAnArea) {
  EXPECT_TRUE(PanelResizeDrag::hasTrackingArea({kResizeHandleWidth, kResizeHandleHeight}));
  EXPECT_FALSE(PanelResizeDrag::hasTrackingArea({0, 36}));
  EXPECT_FALSE(PanelResizeDrag::hasTrackingArea({44, 0}));
}

// The raw size is not limited. The bottom-right handle moved by (-100, -200) gives 100 - 200 and
// 100 - 200. The bottom-left handle moved by (-10, +20) gives 100 + 20 and 100 + 20.
TEST(PanelResizeDrag, DraggedSizeIsUnclamped) {
  using enum PanelResizeCorner;
  EXPECT_EQ(PanelResizeDrag::draggedSize(bottomRight, {0, 0}, 100, 100, {-100, -200}), (Size{-100, -100}));
  EXPECT_EQ(PanelResizeDrag::draggedSize(bottomLeft, {10, 10}, 100, 100, {0, 30}), (Size{120, 120}));
}

}  // namespace
}  // namespace cw::test
