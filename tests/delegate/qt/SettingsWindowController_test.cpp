/*
 * Tests SettingsWindowController, which creates one hidden, always-on-top settings window on
 * demand and shows it on present. createWindow makes the window only once and calls the optional
 * content factory only then. present does nothing before the window exists; afterwards it shows
 * and un-minimises the window at once, then raises it again on a later turn of the main
 * VirtualScheduler. Closing is refused and only hides the window, so its position survives, and
 * the posted turn that runs after the controller is destroyed does nothing.
 */
#include "app/delegate/qt/SettingsWindowController.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include "platform/foundation/VirtualScheduler.h"

namespace cw::test {
namespace {

TEST(SettingsWindowController, MakesOneWindowTitledAndSized) {
  VirtualScheduler main;
  SettingsWindowController settings(main);
  EXPECT_FALSE(settings.hasWindow());
  EXPECT_EQ(settings.window(), nullptr);
  settings.present();  // nothing to present yet
  main.runUntilIdle();

  settings.createWindow();
  ASSERT_TRUE(settings.hasWindow());
  QWidget* window = settings.window();
  settings.createWindow();
  EXPECT_EQ(settings.window(), window) << "made once";

  EXPECT_EQ(window->windowTitle(), QStringLiteral("cuewright Settings"));
  // The window opens at 800 by 560 while the minimum height is lower, 540, so the two checks are
  // distinct.
  EXPECT_EQ(window->size(), QSize(800, 560));
  EXPECT_EQ(window->minimumSize(), QSize(800, 540));
  EXPECT_TRUE(window->isWindow());
  EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_FALSE(window->isVisible()) << "made hidden";
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // Allows two pixels of rounding when centring in the primary screen's available area.
  EXPECT_LE((window->geometry().center() - area.center()).manhattanLength(), 2) << "centred";

  window->resize(600, 400);
  // Resizing below the minimum clamps to it: 600 by 400 becomes 800 by 540.
  EXPECT_EQ(window->size(), QSize(800, 540)) << "no smaller than the minimum";
}

TEST(SettingsWindowController, CloseHidesAndTheNextRequestBringsBackTheSameWindow) {
  VirtualScheduler main;
  SettingsWindowController settings(main);
  settings.createWindow();
  QWidget* window = settings.window();
  settings.present();
  EXPECT_TRUE(window->isVisible());
  main.runUntilIdle();  // the later turn raises it again
  EXPECT_TRUE(window->isVisible());

  window->move(100, 80);
  // close() returns false because the close is refused; the window is hidden and kept rather than
  // destroyed.
  EXPECT_FALSE(window->close()) << "the close is refused";
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(settings.window(), window);

  settings.present();
  main.runUntilIdle();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(settings.window(), window);
  EXPECT_EQ(window->pos(), QPoint(100, 80)) << "where it was";
}

TEST(SettingsWindowController, ARequestBringsBackAMinimisedWindow) {
  VirtualScheduler main;
  SettingsWindowController settings(main);
  settings.createWindow();
  QWidget* window = settings.window();
  settings.present();
  main.runUntilIdle();
  window->setWindowState(window->windowState() | Qt::WindowMinimized);
  ASSERT_TRUE(window->isMinimized());

  settings.present();
  // present clears the minimised state synchronously, before any queue turn.
  EXPECT_FALSE(window->isMinimized());
  EXPECT_TRUE(window->isVisible());
}

TEST(SettingsWindowController, HostsTheContentMadeOnce) {
  VirtualScheduler main;
  int made = 0;
  QLabel* label = nullptr;
  SettingsWindowController settings(main, [&]() -> QWidget* {
    ++made;
    return label = new QLabel("content");
  });
  EXPECT_EQ(made, 0) << "nothing before the window";
  settings.createWindow();
  settings.createWindow();
  EXPECT_EQ(made, 1);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->window(), settings.window());
  settings.present();
  // Once presented, the content fills the window's 800 by 560 area.
  EXPECT_EQ(label->size(), QSize(800, 560));
}

TEST(SettingsWindowController, ALaterTurnAfterTheControllerIsGoneDoesNothing) {
  VirtualScheduler main;
  {
    SettingsWindowController settings(main);
    settings.createWindow();
    settings.present();
  }
  // The one posted raise still runs, so runUntilIdle reports one task, and it must not touch the
  // destroyed controller.
  EXPECT_EQ(main.runUntilIdle(), 1u);
}

}  // namespace
}  // namespace cw::test
