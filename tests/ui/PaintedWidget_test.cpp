/*
 * Checks PaintedWidget's hover handling. Entering sets the hover flag and, when a hover cursor is
 * set, pushes it once onto the application-wide CursorStack, where it also shows as Qt's override
 * cursor. Leaving, hiding or destroying the widget pops it again. After every test, the fixture
 * checks that the stack is empty.
 */
#include "platform/ui/PaintedWidget.h"

#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QGuiApplication>
#include <memory>

#include "tests/ui/detail/OffscreenApp.h"

namespace cw::test {
namespace {

// Counts hoverChanged calls, so a test can see that a repeated entry does not notify a second
// time.
struct Probe : PaintedWidget {
  int changes = 0;
  void hoverChanged(bool) override { ++changes; }
};

void enter(QWidget& w) {
  QEnterEvent e(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QCoreApplication::sendEvent(&w, &e);
}
void leave(QWidget& w) {
  QEvent e(QEvent::Leave);
  QCoreApplication::sendEvent(&w, &e);
}

class PaintedWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override { qtApp(); }
  // Runs after every test, so a cursor left pushed by any test fails that test, not a later one.
  void TearDown() override { EXPECT_EQ(CursorStack::application().depth(), 0u) << "a pushed cursor was left"; }
};

TEST_F(PaintedWidgetTest, HoverPushesTheCursorOnceAndLeavingPopsIt) {
  Probe w;
  w.setHoverCursor(Qt::PointingHandCursor);
  enter(w);
  enter(w);  // a repeated entry pushes nothing more
  EXPECT_TRUE(w.isHovering());
  EXPECT_EQ(CursorStack::application().depth(), 1u);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
  leave(w);
  EXPECT_FALSE(w.isHovering());
  EXPECT_EQ(CursorStack::application().depth(), 0u);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  // Two changes come from the first entry and from the leave; the second entry changed nothing.
  EXPECT_EQ(w.changes, 2);
}

TEST_F(PaintedWidgetTest, HidingOrDestroyingAHoveredWidgetPopsItsCursor) {
  {
    Probe w;
    w.setHoverCursor(Qt::PointingHandCursor);
    w.show();
    enter(w);
    ASSERT_EQ(CursorStack::application().depth(), 1u);
    w.hide();
    EXPECT_FALSE(w.isHovering());
    EXPECT_EQ(CursorStack::application().depth(), 0u);
  }
  auto w = std::make_unique<Probe>();
  w->setHoverCursor(Qt::PointingHandCursor);
  enter(*w);
  ASSERT_EQ(CursorStack::application().depth(), 1u);
  w.reset();
  EXPECT_EQ(CursorStack::application().depth(), 0u);
}

TEST_F(PaintedWidgetTest, WithoutAHoverCursorNothingIsPushed) {
  Probe w;
  enter(w);
  EXPECT_TRUE(w.isHovering());
  EXPECT_FALSE(w.hasPushedCursor());
  EXPECT_EQ(CursorStack::application().depth(), 0u);
  // Nothing was set up here, so this is the widget's own focus policy: it takes no keyboard focus.
  EXPECT_EQ(w.focusPolicy(), Qt::NoFocus);
  leave(w);
}

}  // namespace
}  // namespace cw::test
