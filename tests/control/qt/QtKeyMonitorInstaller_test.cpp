/*
 * Tests for the Qt key monitor: a KeyRig shows a focused window that counts the presses reaching
 * it and routes shortcuts through a CommandRouter to fake recording actions. Each press is sent to
 * the window's QWindow; an installed monitor either runs the matching action and consumes the
 * press, or lets it go on to the focus widget. Tokens from installKeyMonitor identify monitors for
 * removal, and presses pass untouched once every monitor is removed, the router is released, or a
 * shortcut is being captured.
 */
#include "app/control/qt/QtKeyMonitorInstaller.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>
#include <memory>

#include "app/control/CommandRouter.h"
#include "app/control/ShortcutCapture.h"
#include "tests/fakes/FakeRecordingActions.h"
#include "tests/fakes/qt/ShellRig.h"

namespace cw::test {
namespace {

// A focusable window that counts the presses that reach it.
class KeyCounter : public QWidget {
 public:
  KeyCounter() { setFocusPolicy(Qt::StrongFocus); }
  int presses = 0;

 protected:
  // Ignoring the event leaves it unaccepted after being counted.
  void keyPressEvent(QKeyEvent* e) override {
    ++presses;
    e->ignore();
  }
};

struct KeyRig {
  ShellRig rig;
  FakeRecordingActions recording;
  // Shared so a test can release it while the installer still exists and check that presses then
  // pass.
  std::shared_ptr<CommandRouter> router = std::make_shared<CommandRouter>(*rig.model, recording);
  QtKeyMonitorInstaller keys{router};
  KeyCounter window;

  KeyRig() {
    window.resize(200, 100);
    window.show();
    window.setFocus();
  }
  // One press as the platform hands it to the window (no scan code: the key decides).
  void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, mods);
    // Sent to the window's QWindow rather than the widget, the way a press arrives from the
    // platform.
    QCoreApplication::sendEvent(window.windowHandle(), &event);
  }
};

TEST(QtKeyMonitorInstaller, AShortcutRunsItsActionAndStopsThere) {
  KeyRig k;
  ASSERT_NE(k.window.windowHandle(), nullptr);
  auto token = k.keys.installKeyMonitor();
  ASSERT_TRUE(token.has_value());

  // Qt's ControlModifier stands for Command here, so this is the default record shortcut.
  k.press(Qt::Key_R, Qt::ShiftModifier | Qt::ControlModifier);  // Shift+Command+R: record
  EXPECT_EQ(k.recording.calls, std::vector<std::string>{"startRecording"});
  EXPECT_EQ(k.window.presses, 0) << "consumed";

  k.press(Qt::Key_A);  // bound to nothing
  EXPECT_EQ(k.window.presses, 1) << "passed on to the focus widget";
  EXPECT_EQ(k.recording.calls.size(), 1u);
}

TEST(QtKeyMonitorInstaller, ARemovedMonitorLetsEveryPressThrough) {
  KeyRig k;
  auto first = k.keys.installKeyMonitor();
  auto second = k.keys.installKeyMonitor();
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, 0u);
  EXPECT_NE(*first, *second);
  k.keys.removeMonitor(*second);
  // Removing a missing token is a no-op, leaving one monitor installed.
  k.keys.removeMonitor(*second);  // a second removal does nothing
  k.keys.removeMonitor(12345);    // nor does an unknown token
  EXPECT_EQ(k.keys.installedCount(), 1u);

  k.press(Qt::Key_V, Qt::ShiftModifier | Qt::ControlModifier);  // virtual camera
  // One monitor left, so the action runs once.
  EXPECT_EQ(k.recording.calls, std::vector<std::string>{"setVirtualCameraEnabled(true)"}) << "acted once";

  k.keys.removeMonitor(*first);
  k.press(Qt::Key_V, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(k.recording.calls.size(), 1u);
  EXPECT_EQ(k.window.presses, 1);
}

TEST(QtKeyMonitorInstaller, PressesPassOnceTheRouterIsGoneOrAShortcutIsBeingCaptured) {
  KeyRig k;
  ASSERT_TRUE(k.keys.installKeyMonitor());
  // While the flag is set, the monitor lets the press through so the capture field can take it.
  isCapturingShortcut = true;
  k.press(Qt::Key_R, Qt::ShiftModifier | Qt::ControlModifier);
  isCapturingShortcut = false;
  EXPECT_TRUE(k.recording.calls.empty());
  EXPECT_EQ(k.window.presses, 1) << "the capture field gets the combination";

  k.router.reset();
  k.press(Qt::Key_R, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_TRUE(k.recording.calls.empty());
  EXPECT_EQ(k.window.presses, 2);
}

}  // namespace
}  // namespace cw::test
