// TrayMenu: the application's menu in the system tray. Where the desktop has no tray, the same
// menu opens from the context menu (right click) of each fallback host, the panels, so that
// everything in it stays reachable. Whether a tray exists is probed once, at construction, and
// logged when there is none. A left click on the tray icon opens the menu too.
//
//   TrayMenu tray(icon, "CueWright");
//   QAction* quit = tray.menu().addAction("Quit cuewright");
//   tray.addFallbackHost(teleprompterPanel);
//
// Every member: main thread; never blocks.
#pragma once

#include <memory>

#include <QIcon>
#include <QMenu>
#include <QString>

class QSystemTrayIcon;

namespace cw {

class TrayMenu {
 public:
  // `trayAvailable` defaults to what the desktop reports now.
  TrayMenu(const QIcon& icon, const QString& toolTip);
  TrayMenu(const QIcon& icon, const QString& toolTip, bool trayAvailable);
  ~TrayMenu();
  TrayMenu(const TrayMenu&) = delete;
  TrayMenu& operator=(const TrayMenu&) = delete;

  [[nodiscard]] QMenu& menu() { return *menu_; }
  [[nodiscard]] bool isTrayAvailable() const { return tray_ != nullptr; }
  // None when there is no tray.
  [[nodiscard]] QSystemTrayIcon* trayIcon() const { return tray_.get(); }

  // Without a tray, a context-menu request on `host`, or on a child of it that leaves the
  // request unhandled, opens the menu at the pointer. With a tray it does nothing.
  void addFallbackHost(QWidget& host);

 private:
  class Filter;
  std::unique_ptr<QMenu> menu_;
  std::unique_ptr<QSystemTrayIcon> tray_;
  std::unique_ptr<Filter> filter_;
};

}  // namespace cw
