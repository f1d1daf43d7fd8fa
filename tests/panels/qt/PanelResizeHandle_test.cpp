/*
 * PanelResizeHandle turns a left-button drag on a corner into new notch panel width and height on
 * the model, measured from the press in global coordinates. The tests send synthetic Qt mouse,
 * enter and leave events straight to the widget and read the model's sizes, the handle's cursor
 * and the application's override cursor. TearDown checks that the cursor stack is empty after
 * every case, so a press must be matched by a pop on release, hide or destruction.
 */
#include "app/panels/qt/PanelResizeHandle.h"

#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QGuiApplication>
#include <QMouseEvent>

#include "tests/fakes/qt/ShellRig.h"

namespace cw::test {
namespace {

// The local position is always (10, 10); only the global point should move the drag. Moves report
// no button of their own but keep the left button among the held buttons, and a release holds
// none.
void mouse(QWidget& w, QEvent::Type type, QPointF global, Qt::MouseButtons buttons = Qt::LeftButton) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, QPointF(10, 10), global, button, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &e);
}
void press(QWidget& w, QPointF g) { mouse(w, QEvent::MouseButtonPress, g); }
void move(QWidget& w, QPointF g) { mouse(w, QEvent::MouseMove, g); }
void release(QWidget& w, QPointF g) { mouse(w, QEvent::MouseButtonRelease, g, Qt::NoButton); }

// Returns nullopt when no override cursor is pushed, which tells "nothing pushed" apart from an
// override with the arrow shape.
std::optional<Qt::CursorShape> overrideShape() {
  const QCursor* c = QGuiApplication::overrideCursor();
  if (!c) return std::nullopt;
  return c->shape();
}

class ResizeHandleTest : public ::testing::Test {
 protected:
  ShellRig rig;  // 1440 x 900: width 219-936, height 80-855
  void SetUp() override {
    rig.model->setNotchPanelWidth(400);
    rig.model->setNotchPanelHeight(200);
  }
  void TearDown() override { EXPECT_EQ(CursorStack::application().depth(), 0u); }
  double width() const { return rig.model->notchPanelWidth()(); }
  double height() const { return rig.model->notchPanelHeight()(); }
};

// Width changes by twice the horizontal movement, since the panel grows on both sides: bottomRight
// +30 gives 400 + 60 = 460, while bottomLeft grows leftwards, so +30 gives 340. Height follows
// vertical movement one to one: +40 gives 240, and -500 is held at the limit of 80.
TEST_F(ResizeHandleTest, DragsAreMeasuredFromTheirStartAgainstTheGlobalPointer) {
  struct Case {
    PanelResizeCorner corner;
    QPointF by;
    double width, height;
  };
  const Case cases[] = {
      {PanelResizeCorner::bottomRight, {30, 0}, 460, 200}, {PanelResizeCorner::bottomLeft, {30, 0}, 340, 200},
      {PanelResizeCorner::bottomRight, {-30, 0}, 340, 200}, {PanelResizeCorner::bottomLeft, {-30, 0}, 460, 200},
      {PanelResizeCorner::bottomRight, {0, 40}, 400, 240}, {PanelResizeCorner::bottomLeft, {0, -40}, 400, 160},
      {PanelResizeCorner::bottomRight, {0, -500}, 400, 80},  // held at the lower limit
  };
  for (const Case& c : cases) {
    // The model is shared by every case in the loop, so each starts again from 400 x 200.
    rig.model->setNotchPanelWidth(400);
    rig.model->setNotchPanelHeight(200);
    PanelResizeHandle handle(rig.model.get(), c.corner);
    const QPointF start(700, 500);
    press(handle, start);
    ASSERT_TRUE(handle.isDragging());
    // The halfway move checks that only the last pointer position counts, not a sum of steps.
    move(handle, start + c.by / 2);
    move(handle, start + c.by);
    EXPECT_DOUBLE_EQ(width(), c.width);
    EXPECT_DOUBLE_EQ(height(), c.height);
    release(handle, start + c.by);
    EXPECT_FALSE(handle.isDragging());
  }
}

TEST_F(ResizeHandleTest, AClampedDragFollowsThePointerAgainOnceBackInside) {
  PanelResizeHandle handle(rig.model.get(), PanelResizeCorner::bottomLeft);
  press(handle, {700, 500});
  move(handle, {900, 500});  // 400 narrower: held at 219
  EXPECT_DOUBLE_EQ(width(), 219);
  move(handle, {950, 500});
  EXPECT_DOUBLE_EQ(width(), 219);
  // 650 is 50 left of the press: 400 + 2 * 50 = 500, though the width sat at the limit just
  // before.
  move(handle, {650, 500});  // measured from the start, not from the limit
  EXPECT_DOUBLE_EQ(width(), 500);
  release(handle, {650, 500});
  // After the release, moves are ignored.
  move(handle, {600, 500});  // no drag: nothing changes
  EXPECT_DOUBLE_EQ(width(), 500);
}

TEST_F(ResizeHandleTest, TheResizeCursorStaysForTheDragAndTheReleaseLeavesTheArrow) {
  for (auto [corner, shape] : {std::pair{PanelResizeCorner::bottomRight, Qt::SizeFDiagCursor},
                               std::pair{PanelResizeCorner::bottomLeft, Qt::SizeBDiagCursor}}) {
    PanelResizeHandle handle(rig.model.get(), corner);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&handle, &enter);
    EXPECT_EQ(handle.cursor().shape(), shape);
    EXPECT_FALSE(overrideShape()) << "hovering sets the handle's cursor, it pushes nothing";
    press(handle, {10, 10});
    EXPECT_EQ(overrideShape(), shape);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&handle, &leave);
    EXPECT_EQ(overrideShape(), shape) << "leaving during a drag keeps the resize cursor";
    release(handle, {90, 10});
    EXPECT_FALSE(overrideShape());
    EXPECT_EQ(handle.cursor().shape(), Qt::ArrowCursor);
  }
}

TEST_F(ResizeHandleTest, HidingOrDestroyingTheHandleEndsItsDrag) {
  {
    PanelResizeHandle handle(rig.model.get(), PanelResizeCorner::bottomRight);
    handle.show();
    press(handle, {700, 500});
    move(handle, {710, 500});
    EXPECT_DOUBLE_EQ(width(), 420);
    // Hiding mid-drag must end the drag and pop the cursor it pushed; later moves change nothing.
    handle.hide();
    EXPECT_FALSE(handle.isDragging());
    EXPECT_EQ(CursorStack::application().depth(), 0u);
    move(handle, {750, 500});
    EXPECT_DOUBLE_EQ(width(), 420);
  }
  auto handle = std::make_unique<PanelResizeHandle>(rig.model.get(), PanelResizeCorner::bottomRight);
  press(*handle, {700, 500});
  EXPECT_EQ(CursorStack::application().depth(), 1u);
  // Destroying the handle mid-drag pops its cursor too, bringing the stack back to depth 0.
  handle.reset();
  EXPECT_EQ(CursorStack::application().depth(), 0u);
}

TEST_F(ResizeHandleTest, AHandleWithoutAModelOrAreaDoesNothing) {
  PanelResizeHandle orphan(nullptr, PanelResizeCorner::bottomRight);
  press(orphan, {700, 500});
  EXPECT_FALSE(orphan.isDragging());
  // A handle with no model ignores presses but still has its default size of 44 x 36.
  EXPECT_EQ(orphan.size(), QSize(44, 36));

  PanelResizeHandle flat(rig.model.get(), PanelResizeCorner::bottomRight);
  // A zero-width handle has no area, so entering it sets no diagonal resize cursor.
  flat.setFixedSize(0, 36);
  QEnterEvent enter(QPointF(0, 5), QPointF(0, 5), QPointF(0, 5));
  QCoreApplication::sendEvent(&flat, &enter);
  EXPECT_NE(flat.cursor().shape(), Qt::SizeFDiagCursor);
}

}  // namespace
}  // namespace cw::test
