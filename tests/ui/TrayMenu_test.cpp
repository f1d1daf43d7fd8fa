/*
 * Checks TrayMenu in both modes. The tray's availability is forced by the constructor's third
 * argument or, when that is left out, taken from QSystemTrayIcon::isSystemTrayAvailable(). Without
 * a tray, the menu opens from the context menu of panels given to addFallbackHost, including from
 * a child inside one, and the absence is logged. With a tray, the icon carries the menu and a
 * panel's context menu does not open it.
 */
#include "platform/ui/TrayMenu.h"

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "platform/foundation/Log.h"
#include "tests/ui/detail/QtTestSupport.h"

namespace cw {
namespace {

using test::spinUntil;

QIcon testIcon() {
  QPixmap pixmap(22, 22);
  pixmap.fill(Qt::white);
  return QIcon(pixmap);
}

void requestContextMenu(QWidget& target) {
  // A mouse context-menu event at (5, 5), delivered synchronously as a right click would deliver
  // it.
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), target.mapToGlobal(QPoint(5, 5)));
  QCoreApplication::sendEvent(&target, &event);
}

TEST(TrayMenu, WithoutATrayTheMenuOpensFromThePanelsAndTheAbsenceIsLogged) {
  ScopedLogCapture capture;
  TrayMenu tray(testIcon(), "CueWright", false);
  EXPECT_FALSE(tray.isTrayAvailable());
  EXPECT_EQ(tray.trayIcon(), nullptr);
  EXPECT_TRUE(capture.sink().contains("No system tray: the menu opens from the panels' context menu"));
  tray.menu().addAction("Settings…");

  QWidget panel;
  auto* child = new QWidget(&panel);  // the view inside the panel, which has no menu of its own
  panel.resize(248, 36);
  child->resize(248, 36);
  panel.show();
  tray.addFallbackHost(panel);

  requestContextMenu(*child);
  EXPECT_TRUE(spinUntil([&] { return tray.menu().isVisible(); }));
  tray.menu().hide();

  QWidget unrelated;
  unrelated.show();
  requestContextMenu(unrelated);
  // A fixed wait instead of spinUntil, because the check here is that nothing opens.
  test::spinFor(std::chrono::milliseconds(30));
  EXPECT_FALSE(tray.menu().isVisible()) << "only the hosts open it";
}

TEST(TrayMenu, WithATrayTheIconCarriesTheMenuAndThePanelsKeepTheirOwnContextMenus) {
  TrayMenu tray(testIcon(), "CueWright", true);
  ASSERT_TRUE(tray.isTrayAvailable());
  ASSERT_NE(tray.trayIcon(), nullptr);
  EXPECT_EQ(tray.trayIcon()->contextMenu(), &tray.menu());
  EXPECT_EQ(tray.trayIcon()->toolTip(), "CueWright");

  QWidget panel;
  panel.show();
  tray.addFallbackHost(panel);
  requestContextMenu(panel);
  test::spinFor(std::chrono::milliseconds(30));
  EXPECT_FALSE(tray.menu().isVisible());
}

TEST(TrayMenu, ByDefaultItAsksTheDesktop) {
  TrayMenu tray(testIcon(), "CueWright");
  EXPECT_EQ(tray.isTrayAvailable(), QSystemTrayIcon::isSystemTrayAvailable());
}

}  // namespace
}  // namespace cw
