/*
 * Checks the button that shows and hides the control panels. A click flips the model's visibility
 * flag and stores it in preferences, and the button's symbol and tooltip follow the flag. Hovering
 * lights a faint background and pushes a pointing-hand cursor onto the application cursor stack.
 * That cursor must be popped again when the pointer leaves, when the button is hidden, or when it
 * is destroyed.
 */
#include "app/panels/qt/ControlPanelsToggleButton.h"

#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QMouseEvent>

#include "tests/fakes/qt/ShellRig.h"

namespace cw::test {
namespace {

// The same point (3, 3) is used for the local, window and screen positions, which is enough for a
// widget that is not in a real window.
void sendEnter(QWidget& w) {
  QEnterEvent e(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
  QCoreApplication::sendEvent(&w, &e);
}
void sendLeave(QWidget& w) {
  QEvent e(QEvent::Leave);
  QCoreApplication::sendEvent(&w, &e);
}

class ToggleTest : public ::testing::Test {
 protected:
  ShellRig rig;
  // Every test must leave the application cursor stack empty, so a cursor pushed on hover that is
  // never popped fails the test.
  void TearDown() override { EXPECT_EQ(CursorStack::application().depth(), 0u); }
};

TEST_F(ToggleTest, AClickFlipsAndStoresTheControlPanelsAndTheLookFollows) {
  ControlPanelsToggleButton button(*rig.model);
  rig.model->setControlPanelsVisible(true);
  EXPECT_EQ(button.look().symbol, "lightswitch.on");
  EXPECT_EQ(button.toolTip(), "Hide control panels");
  click(button);
  EXPECT_FALSE(rig.model->controlPanelsVisible()());
  EXPECT_EQ(rig.prefs->boolValue("cw.controlPanelsVisible"), false);
  EXPECT_EQ(button.look().symbol, "lightswitch.off");
  EXPECT_EQ(button.toolTip(), "Show control panels");
  click(button);
  EXPECT_TRUE(rig.model->controlPanelsVisible()());
  EXPECT_EQ(rig.prefs->boolValue("cw.controlPanelsVisible"), true);
}

// The pixel (2, 12) is transparent at rest and reaches about 15% alpha while hovered. Hiding and
// destroying are checked with the pointer still inside, because no leave event arrives in those
// cases.
TEST_F(ToggleTest, HoveringBrightensAndPushesTheHandUntilLeftHiddenOrGone) {
  auto button = std::make_unique<ControlPanelsToggleButton>(*rig.model);
  button->resize(24, 24);
  const QColor idle = probe(renderWidget(*button, 2), 2, 12);
  sendEnter(*button);
  EXPECT_EQ(CursorStack::application().top(), Qt::PointingHandCursor);
  EXPECT_EQ(button->look(), controlPanelsToggleModel(true, true));
  const QColor lit = probe(renderWidget(*button, 2), 2, 12);
  EXPECT_EQ(idle.alpha(), 0);
  EXPECT_NEAR(lit.alpha(), 0.15 * 255, 2);
  sendLeave(*button);
  EXPECT_EQ(CursorStack::application().depth(), 0u);

  button->show();
  sendEnter(*button);
  button->hide();
  EXPECT_EQ(CursorStack::application().depth(), 0u);
  sendEnter(*button);
  button.reset();
  EXPECT_EQ(CursorStack::application().depth(), 0u);
}

}  // namespace
}  // namespace cw::test
