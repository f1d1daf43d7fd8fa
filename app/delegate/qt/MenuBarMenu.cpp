#include "app/delegate/qt/MenuBarMenu.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPen>
#include <QPixmap>

#include "app/delegate/AppDelegate.h"
#include "app/delegate/URLOpener.h"
#include "app/delegate/UpdateMenuItemTitle.h"
#include "app/model/TeleprompterModel.h"
#include "app/settings/UpdateChecker.h"
#include "platform/ui/SymbolIcons.h"

namespace cw {

MenuBarMenu::MenuBarMenu(QMenu& menu, Services services) : menu_(menu), s_(std::move(services)) {
  controlPanels_ = menu_.addAction(controlPanelsTitle(s_.model.controlPanelsVisible()()));
  settings_ = menu_.addAction(QString::fromUtf8("Settings\u2026"));
  update_ = menu_.addAction(QString());
  menu_.addSeparator();
  quit_ = menu_.addAction(QStringLiteral("Quit cuewright"));

  // The items belong to the menu, which may outlive this object: every handler checks first.
  std::weak_ptr<int> weak = alive_;
  auto guarded = [this, weak](void (MenuBarMenu::*f)()) {
    return [this, weak, f] {
      if (weak.lock()) (this->*f)();
    };
  };
  QObject::connect(controlPanels_, &QAction::triggered, controlPanels_, guarded(&MenuBarMenu::toggleControlPanels));
  QObject::connect(settings_, &QAction::triggered, settings_, guarded(&MenuBarMenu::openSettingsAction));
  QObject::connect(update_, &QAction::triggered, update_, guarded(&MenuBarMenu::updateAction));
  QObject::connect(quit_, &QAction::triggered, quit_, guarded(&MenuBarMenu::quitAction));
  QObject::connect(&menu_, &QMenu::aboutToShow, controlPanels_, guarded(&MenuBarMenu::refresh));

  // A subscriber sees the old value during delivery: refresh on the next turn, when the new
  // one is stored.
  auto changes = merge<Unit>({s_.model.controlPanelsVisible().changes().asUnit(),
                              s_.updateChecker.isChecking().changes().asUnit(),
                              s_.updateChecker.updateAvailable().changes().asUnit(),
                              s_.updateChecker.latestVersion().changes().asUnit()});
  changes.receiveOn(s_.mainQueue)
      .sink([this, weak](Unit) {
        if (weak.lock()) refresh();
      })
      .store(subscriptions_);
  refresh();
}

// The connections stay with the menu's items but find this object gone and do nothing.
MenuBarMenu::~MenuBarMenu() {
  subscriptions_.clear();
  alive_.reset();
}

QString MenuBarMenu::controlPanelsTitle(bool controlPanelsVisible) {
  return controlPanelsVisible ? QStringLiteral("Hide Control Panels") : QStringLiteral("Show Control Panels");
}

void MenuBarMenu::refresh() {
  controlPanels_->setText(controlPanelsTitle(s_.model.controlPanelsVisible()()));
  const UpdateMenuItem item = updateMenuItem(s_.updateChecker.isChecking()(), s_.updateChecker.updateAvailable()(),
                                             s_.updateChecker.latestVersion()());
  update_->setText(QString::fromStdString(item.title));
  update_->setEnabled(item.enabled);
}

void MenuBarMenu::toggleControlPanels() { s_.model.setControlPanelsVisible(!s_.model.controlPanelsVisible()()); }

void MenuBarMenu::openSettingsAction() {
  if (s_.showSettingsWindow) s_.showSettingsWindow();
}

void MenuBarMenu::updateAction() {
  if (s_.updateChecker.updateAvailable()()) {
    // The opener logs what it cannot open.
    if (auto url = s_.updateChecker.downloadPageURL()) (void)s_.urls.open(*url);
    return;
  }
  s_.updateChecker.checkForUpdates();
  openSettingsAction();
  std::weak_ptr<int> weak = alive_;
  s_.mainQueue.postAfter(durationFromSeconds(kShowUpdatesTabDelaySeconds), [this, weak] {
    if (weak.lock()) showUpdatesTab();
  });
}

void MenuBarMenu::showUpdatesTab() {
  s_.notifications.post(kNavigateToTabNotification, std::string(kUpdatesTabRawValue));
}

void MenuBarMenu::quitAction() {
  if (s_.quit) s_.quit();
}

QIcon menuBarIcon() {
  // A white symbol alone vanishes on a light tray and a dark one alone on a dark tray: the
  // white symbol sits on a dark tile with a light rim, which reads on either.
  const double side = kMenuBarIconPixels;
  QImage image(kMenuBarIconPixels, kMenuBarIconPixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const double rim = side * kMenuBarIconRimFraction;
  const QRectF tile(rim / 2, rim / 2, side - rim, side - rim);
  painter.setPen(QPen(QColor(255, 255, 255, kMenuBarIconRimAlpha), rim));
  painter.setBrush(QColor(QRgb{kMenuBarIconTileColor}));
  painter.drawRoundedRect(tile, side * kMenuBarIconCornerFraction, side * kMenuBarIconCornerFraction);
  const double inset = side * kMenuBarIconSymbolInsetFraction;
  paintSymbol(painter, kMenuBarSymbol, QRectF(inset, inset, side - 2 * inset, side - 2 * inset), Qt::white);
  painter.end();
  return QIcon(QPixmap::fromImage(image));
}

}  // namespace cw
