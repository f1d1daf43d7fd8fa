/*
 * Checks that PaintedButton runs its action only for a left-button press followed by a release
 * inside its bounds, and that the action can be replaced, even from inside itself, or cleared.
 * Each case sends synthetic mouse events straight to the widget.
 */
#include "platform/ui/PaintedButton.h"

#include <gtest/gtest.h>

#include <QMouseEvent>

#include "tests/ui/detail/OffscreenApp.h"

namespace cw::test {
namespace {

// The held-buttons set carries the button only on a press, so a release reports no button still
// down, as a real release does.
void send(QWidget& w, QEvent::Type type, QPointF at, Qt::MouseButton button) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
  QMouseEvent e(type, at, w.mapToGlobal(at), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &e);
}

TEST(PaintedButton, ALeftPressAndReleaseInsideRunTheActionOnce) {
  qtApp();
  PaintedButton button;
  button.resize(20, 20);
  int clicks = 0;
  button.setAction([&] { ++clicks; });
  struct Case {
    const char* name;
    Qt::MouseButton button;
    QPointF press, release;
    int clicks;
  };
  // The button is 20 by 20, so a release at (25, 5) lands outside it.
  const Case cases[] = {
      {"inside", Qt::LeftButton, {5, 5}, {15, 15}, 1},
      {"released outside", Qt::LeftButton, {5, 5}, {25, 5}, 0},
      {"the right button", Qt::RightButton, {5, 5}, {5, 5}, 0},
  };
  for (const Case& c : cases) {
    clicks = 0;
    send(button, QEvent::MouseButtonPress, c.press, c.button);
    send(button, QEvent::MouseButtonRelease, c.release, c.button);
    EXPECT_EQ(clicks, c.clicks) << c.name;
  }
  clicks = 0;
  send(button, QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton);
  EXPECT_EQ(clicks, 0) << "a release without a press";
}

TEST(PaintedButton, AnActionMayReplaceItselfAndNoActionDoesNothing) {
  qtApp();
  PaintedButton button;
  button.resize(20, 20);
  std::vector<int> runs;
  // The first run installs the second action, so two clicks record 1 and then 2.
  button.setAction([&] {
    runs.push_back(1);
    button.setAction([&] { runs.push_back(2); });
  });
  for (int i = 0; i < 2; ++i) {
    send(button, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
    send(button, QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton);
  }
  EXPECT_EQ(runs, (std::vector<int>{1, 2}));
  // An empty action is allowed; a click then does nothing.
  button.setAction({});
  send(button, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
  send(button, QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton);
  EXPECT_EQ(runs.size(), 2u);
}

}  // namespace
}  // namespace cw::test
