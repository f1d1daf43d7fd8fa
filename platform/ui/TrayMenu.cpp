/*
 * Creates one menu and, when a tray is reported, a tray icon that opens it on right click through
 * setContextMenu and on left click at the pointer. Without a tray it logs once, and
 * addFallbackHost routes the context-menu events of the given widgets to the same menu through one
 * shared event filter.
 */
#include "platform/ui/TrayMenu.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QSystemTrayIcon>

#include "platform/foundation/Log.h"

namespace cw {
namespace {
const Logger kLog(kAppLogSubsystem, "Tray");
}

// Opens the menu for context-menu requests that reach a host unhandled.
class TrayMenu::Filter final : public QObject {
 public:
  explicit Filter(QMenu& menu) : menu_(menu) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ContextMenu) {
      auto* e = static_cast<QContextMenuEvent*>(event);
      menu_.popup(e->globalPos());
      // Returning true keeps the host from also handling the request.
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QMenu& menu_;
};

TrayMenu::TrayMenu(const QIcon& icon, const QString& toolTip)
    : TrayMenu(icon, toolTip, QSystemTrayIcon::isSystemTrayAvailable()) {}

TrayMenu::TrayMenu(const QIcon& icon, const QString& toolTip, bool trayAvailable)
    : menu_(std::make_unique<QMenu>()), filter_(std::make_unique<Filter>(*menu_)) {
  if (!trayAvailable) {
    kLog.info("No system tray: the menu opens from the panels' context menu");
    return;
  }
  tray_ = std::make_unique<QSystemTrayIcon>(icon);
  tray_->setToolTip(toolTip);
  tray_->setContextMenu(menu_.get());
  QObject::connect(tray_.get(), &QSystemTrayIcon::activated, menu_.get(),
                   [menu = menu_.get()](QSystemTrayIcon::ActivationReason reason) {
                     // Only Trigger, a plain click, is handled here; the right click already shows
                     // the context menu.
                     if (reason == QSystemTrayIcon::Trigger) menu->popup(QCursor::pos());
                   });
  tray_->show();
}

TrayMenu::~TrayMenu() {
  tray_.reset();  // before the menu it refers to
}

void TrayMenu::addFallbackHost(QWidget& host) {
  // With a tray, hosts keep their own context menus.
  if (tray_) return;
  host.installEventFilter(filter_.get());
}

}  // namespace cw
