/*
 * Tests CtrlButton. For each look and hover state, at device pixel ratios 1 and 2, the tooltip,
 * the symbol and background colours and the rendered square's alpha must match the shared colour
 * functions. A press and release inside the button must click exactly once. Hovering must push and
 * pop the application cursor stack once per button. The fixture creates the Qt application first
 * and, after each test, requires the cursor stack to be empty again.
 */
#include "app/widgets/qt/CtrlButton.h"

#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QMouseEvent>

#include "tests/fakes/qt/ShellRig.h"

namespace cw::test {
namespace {

// Sends the enter or leave event straight to the widget, synchronously, so no real pointer is
// needed.
void hover(QWidget& w, bool on) {
  if (on) {
    QEnterEvent e(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    QCoreApplication::sendEvent(&w, &e);
  } else {
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(&w, &e);
  }
}

class CtrlButtonTest : public ::testing::Test {
 protected:
  void SetUp() override { qtApp(); }
  // Any test that leaves a button hovered fails here, because its pushed cursor is still on the
  // stack.
  void TearDown() override { EXPECT_EQ(CursorStack::application().depth(), 0u); }
};

TEST_F(CtrlButtonTest, SquareAndSymbolTakeTheModelsColoursForEachHoverState) {
  struct Case {
    CtrlButtonLook model;
    bool hovering;
    // The check below scales this by 255 and allows ±2, so 0.15 expects about 38 and 0 expects a
    // fully clear square.
    double squareAlpha;  // of the square's colour, at a corner away from the symbol
  };
  const Case cases[] = {
      {{"gearshape", "Settings", false, false}, false, 0},
      {{"gearshape", "Settings", false, false}, true, 0.15},
      {{"backward.fill", "Scrub reverse (\u2190)", true, false}, false, 0.15},
      {{"mic.slash.fill", "Start voice scroll", false, true}, false, 0.12},
      {{"mic.slash.fill", "Start voice scroll", false, true}, true, 0.28},
  };
  for (const Case& c : cases) {
    // The same expectations must hold at both pixel ratios, so a fresh button is built for each
    // one.
    for (double ratio : {1.0, 2.0}) {
      CtrlButton button;
      button.setButton(c.model, [] {});
      hover(button, c.hovering);
      EXPECT_EQ(button.toolTip().toStdString(), c.model.help);
      EXPECT_EQ(button.symbolColor(), ctrlButtonSymbolColor(c.model, c.hovering));
      EXPECT_EQ(button.backgroundColor(), ctrlButtonBackgroundColor(c.model, c.hovering));
      const QColor square = probe(renderWidget(button, ratio), 2.5, 12);
      EXPECT_NEAR(square.alpha(), c.squareAlpha * 255, 2) << c.model.icon << " " << c.hovering;
      // Un-hovers before the button is destroyed so the fixture's teardown finds the cursor stack
      // empty.
      hover(button, false);
    }
  }
}

TEST_F(CtrlButtonTest, APressAndReleaseInsideClicksOnce) {
  CtrlButton button;
  int clicks = 0;
  button.setButton({"restart", "Restart (R)", false, false}, [&] { ++clicks; });
  auto send = [&](QEvent::Type t, QPointF at) {
    // A press reports the left button as held. A release reports no buttons held, as after a real
    // release.
    QMouseEvent e(t, at, at, Qt::LeftButton, t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(&button, &e);
  };
  send(QEvent::MouseButtonPress, {12, 12});
  send(QEvent::MouseButtonRelease, {12, 12});
  EXPECT_EQ(clicks, 1);
  send(QEvent::MouseButtonPress, {12, 12});
  send(QEvent::MouseButtonRelease, {40, 12});  // released outside: no click
  EXPECT_EQ(clicks, 1);
  // The release at {40, 12} already ended the press, so this release has no press to complete.
  send(QEvent::MouseButtonRelease, {12, 12});  // a release without a press
  EXPECT_EQ(clicks, 1);
}

TEST_F(CtrlButtonTest, MovingOverAndOffPushesAndPopsTheHandOnceEach) {
  CtrlButton a, b;
  hover(a, true);
  // The depth reaches 2, so each button pushes its own cursor rather than sharing one hovered
  // flag.
  hover(b, true);  // entering the next before leaving the first
  EXPECT_EQ(CursorStack::application().depth(), 2u);
  hover(a, false);
  EXPECT_EQ(CursorStack::application().depth(), 1u);
  hover(b, false);
  EXPECT_EQ(CursorStack::application().depth(), 0u);
}

}  // namespace
}  // namespace cw::test
