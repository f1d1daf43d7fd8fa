// MenuBarMenu: the tray menu's items and what they do. Four items and a divider: show or hide
// the control panels, open the settings, check for or download an update, quit. The titles
// and the update item's enabled state are computed from the model and the update checker
// each time the menu is about to show, and again one turn after any of the values they read
// is assigned.
//
//   TrayMenu tray(menuBarIcon(), "CueWright");
//   MenuBarMenu menu(tray.menu(), {model, updates, mainQueue, notifications, urls,
//                                  [&] { delegate.showSettingsWindow(); }, [&] { app.quit(); }});
//
// Main thread only; nothing here blocks. Everything it is given must outlive it.
#pragma once

#include <functional>
#include <memory>

#include <QIcon>
#include <QString>

#include "app/delegate/SettingsRequests.h"  // kUpdatesTabRawValue: the tab the update item opens
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Observable.h"
#include "platform/foundation/Scheduler.h"

class QAction;
class QMenu;

namespace cw {

class TeleprompterModel;
class UpdateChecker;
class URLOpener;

inline constexpr const char* kMenuBarTitle = "CueWright";
inline constexpr const char* kMenuBarSymbol = "menubar.dock.rectangle";
inline constexpr double kShowUpdatesTabDelaySeconds = 0.15;
inline constexpr int kMenuBarIconPixels = 64;  // side of the icon's square image
// The tray icon's tile, as fractions of its side, and its colours.
inline constexpr double kMenuBarIconRimFraction = 0.05;
inline constexpr double kMenuBarIconCornerFraction = 0.22;
inline constexpr double kMenuBarIconSymbolInsetFraction = 0.16;
inline constexpr unsigned kMenuBarIconTileColor = 0xff26262a;
inline constexpr int kMenuBarIconRimAlpha = 150;

class MenuBarMenu {
 public:
  struct Services {
    TeleprompterModel& model;
    UpdateChecker& updateChecker;
    Scheduler& mainQueue;
    NotificationCenter& notifications;
    URLOpener& urls;
    std::function<void()> showSettingsWindow;  // the delegate's
    std::function<void()> quit;                // the normal quit path
  };

  // Fills `menu` (which it does not own; it must outlive this object) and subscribes.
  MenuBarMenu(QMenu& menu, Services services);
  ~MenuBarMenu();
  MenuBarMenu(const MenuBarMenu&) = delete;
  MenuBarMenu& operator=(const MenuBarMenu&) = delete;

  // The item texts: "Hide Control Panels" / "Show Control Panels".
  [[nodiscard]] static QString controlPanelsTitle(bool controlPanelsVisible);

  // Recomputes the titles and the enabled state now.
  void refresh();

  // ---- Actions ----
  void toggleControlPanels();
  void openSettingsAction();
  // With an update known: the download page, nothing else. Otherwise: a check, the settings
  // window, and 0.15 s later "navigateToTab" with "Updates".
  void updateAction();
  void quitAction();

  [[nodiscard]] QAction& controlPanelsItem() const { return *controlPanels_; }
  [[nodiscard]] QAction& settingsItem() const { return *settings_; }
  [[nodiscard]] QAction& updateItem() const { return *update_; }
  [[nodiscard]] QAction& quitItem() const { return *quit_; }

 private:
  void showUpdatesTab();

  QMenu& menu_;
  Services s_;
  QAction* controlPanels_ = nullptr;  // owned by the menu
  QAction* settings_ = nullptr;
  QAction* update_ = nullptr;
  QAction* quit_ = nullptr;
  CancellableBag subscriptions_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // weak handle for posted work
};

// The tray icon: the "menubar.dock.rectangle" symbol in white on a dark rounded tile with a
// light rim, on a transparent square.
[[nodiscard]] QIcon menuBarIcon();

}  // namespace cw
