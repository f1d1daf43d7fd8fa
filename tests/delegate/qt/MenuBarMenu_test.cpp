/*
 * Tests MenuBarMenu, which fills a QMenu with four items and a separator and keeps their titles in
 * step with the model's control-panel flag and the update checker's state. MenuRig wires a real
 * model and UpdateChecker to fakes for HTTPS, the wall clock and URL opening, plus two counting
 * callbacks, all on the rig's virtual main queue. It also records navigateToTab notifications with
 * their time since the rig was built. Value changes reach the titles one queue turn later, while
 * aboutToShow recomputes them at once. The update item either starts a check, opens settings and
 * later posts the Updates tab, or, with an update known, only opens the download page.
 */
#include "app/delegate/qt/MenuBarMenu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/delegate/URLOpener.h"
#include "app/settings/UpdateChecker.h"
#include "platform/ui/SymbolIcons.h"
#include "tests/fakes/qt/ShellRig.h"
#include "tests/settings/detail/UpdateFakes.h"

namespace cw::test {
namespace {

// Records each URL asked for and reports success, so tests can check whether the download page was
// opened.
class FakeURLs final : public URLOpener {
 public:
  bool open(const std::string& url) override {
    opened.push_back(url);
    return true;
  }
  std::vector<std::string> opened;
};

// A checker response naming version 2.0.0; with the checker told it runs 1.0.0, findUpdate shows
// this makes updateAvailable true.
constexpr const char* kNewerDocument = R"({"version": "2.0.0", "url": "https://cuewright.app/get"})";

// The menu over a real model and a real update checker on virtual time.
struct MenuRig {
  ShellRig rig;
  FakeHttpsClient https;
  FakeWallClock wall;
  UpdateChecker updates{*rig.prefs, https, rig.main, wall, "cuewright.app", "1.0.0"};
  NotificationCenter notifications;
  FakeURLs urls;
  int settingsShown = 0;
  int quits = 0;
  std::vector<std::string> tabs;  // "navigateToTab" objects, in order, with the time they came
  std::vector<double> tabTimes;
  // The lambda reads start only when a notification arrives after construction, so start being
  // declared below it does no harm.
  Cancellable tabObserver = notifications.addObserver("navigateToTab", [this](const Notification& n) {
    const auto* tab = n.objectAs<std::string>();
    // A notification whose object is not a string is recorded under a marker rather than dropped,
    // so a wrong payload type fails the comparison.
    tabs.push_back(tab ? *tab : "(not a string)");
    tabTimes.push_back(std::chrono::duration<double>(rig.main.now() - start).count());
  });
  MonoTime start = rig.main.now();
  QMenu qmenu;
  // Declared last, so the menu is built after, and destroyed before, the QMenu and services it
  // refers to.
  std::unique_ptr<MenuBarMenu> menu = std::make_unique<MenuBarMenu>(
      qmenu, MenuBarMenu::Services{*rig.model, updates, rig.main, notifications, urls, [this] { ++settingsShown; },
                                   [this] { ++quits; }});

  [[nodiscard]] QString title(int item) const { return qmenu.actions().at(item)->text(); }
  // Runs a check through to a known update: the fake answers the pending request with
  // kNewerDocument and settle drains the queues.
  void findUpdate() {
    updates.checkForUpdates();
    ASSERT_TRUE(https.respondBody(kNewerDocument));
    rig.settle();
    ASSERT_TRUE(updates.updateAvailable()());
  }
};

TEST(MenuBarMenu, FourItemsAndADividerInOrder) {
  MenuRig m;
  const auto actions = m.qmenu.actions();
  ASSERT_EQ(actions.size(), 5);
  EXPECT_EQ(actions[0]->text(), "Hide Control Panels");
  EXPECT_EQ(actions[1]->text(), QString::fromUtf8("Settings\u2026"));
  EXPECT_EQ(actions[2]->text(), "Check for Updates");
  EXPECT_TRUE(actions[3]->isSeparator());
  EXPECT_EQ(actions[4]->text(), "Quit cuewright");
  for (int i : {0, 1, 2, 4}) EXPECT_TRUE(actions[i]->isEnabled()) << i;
  // quitItem hands back the very action held by the QMenu.
  EXPECT_EQ(&m.menu->quitItem(), actions[4]);
}

TEST(MenuBarMenu, TitlesFollowTheValuesOneTurnAfterTheyChange) {
  MenuRig m;
  // Changed elsewhere (the panels' toggle button, the settings window).
  m.rig.model->setControlPanelsVisible(false);
  m.rig.settle();
  EXPECT_EQ(m.title(0), "Show Control Panels");

  m.updates.checkForUpdates();
  m.rig.settle();
  EXPECT_EQ(m.title(2), QString::fromUtf8("Checking\u2026"));
  EXPECT_FALSE(m.menu->updateItem().isEnabled()) << "cannot be chosen while a check runs";

  ASSERT_TRUE(m.https.respondBody(kNewerDocument));
  m.rig.settle();
  EXPECT_EQ(m.title(2), QString::fromUtf8("Update Available \u2014 v2.0.0"));
  EXPECT_TRUE(m.menu->updateItem().isEnabled());

  // A later check that fails keeps the known update; checking wins while it runs.
  m.updates.checkForUpdates();
  m.rig.settle();
  EXPECT_EQ(m.title(2), QString::fromUtf8("Checking\u2026"));
  HttpsResponse failure;
  failure.error = "timed out";
  ASSERT_TRUE(m.https.respond(failure));
  m.rig.settle();
  EXPECT_EQ(m.title(2), QString::fromUtf8("Update Available \u2014 v2.0.0"));
}

TEST(MenuBarMenu, TitlesAreRecomputedWhenTheMenuIsAboutToShow) {
  MenuRig m;
  m.rig.model->setControlPanelsVisible(false);  // its delivery to the menu not yet run
  EXPECT_EQ(m.title(0), "Hide Control Panels");
  // Emitting the signal directly runs the refresh synchronously, without any queue turn.
  m.qmenu.aboutToShow();
  EXPECT_EQ(m.title(0), "Show Control Panels");
}

TEST(MenuBarMenu, ToggleControlPanelsAssignsTheNegationAndStoresIt) {
  MenuRig m;
  m.menu->controlPanelsItem().trigger();
  EXPECT_FALSE(m.rig.model->controlPanelsVisible()());
  // Stored under cw.controlPanelsVisible as soon as the item is triggered, before any settle.
  EXPECT_EQ(m.rig.prefs->boolValue("cw.controlPanelsVisible"), false) << "remembered across launches";
  m.rig.settle();
  EXPECT_EQ(m.title(0), "Show Control Panels");

  m.menu->controlPanelsItem().trigger();
  EXPECT_TRUE(m.rig.model->controlPanelsVisible()());
  EXPECT_EQ(m.rig.prefs->boolValue("cw.controlPanelsVisible"), true);
}

TEST(MenuBarMenu, SettingsAndQuitCallTheirPaths) {
  MenuRig m;
  m.menu->settingsItem().trigger();
  EXPECT_EQ(m.settingsShown, 1);
  EXPECT_EQ(m.quits, 0);
  m.menu->quitItem().trigger();
  EXPECT_EQ(m.quits, 1);
  EXPECT_EQ(m.settingsShown, 1);
}

TEST(MenuBarMenu, CheckForUpdatesChecksOpensSettingsAndShowsTheUpdatesTabLater) {
  MenuRig m;
  m.menu->updateItem().trigger();
  EXPECT_EQ(m.https.requests().size(), 1u) << "the check starts";
  EXPECT_EQ(m.settingsShown, 1);
  EXPECT_TRUE(m.tabs.empty()) << "not at once";

  // At 0.149 s nothing has arrived; the extra 0.001 s reaches 0.15 s, where the post lands,
  // matching kShowUpdatesTabDelaySeconds within 1e-9.
  m.rig.main.advance(secs(0.149));
  EXPECT_TRUE(m.tabs.empty());
  m.rig.main.advance(secs(0.001));
  EXPECT_EQ(m.tabs, std::vector<std::string>{"Updates"});
  EXPECT_NEAR(m.tabTimes.at(0), kShowUpdatesTabDelaySeconds, 1e-9);
  EXPECT_TRUE(m.urls.opened.empty());
}

TEST(MenuBarMenu, WithAnUpdateKnownTheItemOpensTheDownloadPageOnly) {
  MenuRig m;
  m.findUpdate();
  const auto requestsBefore = m.https.requests().size();
  m.menu->updateItem().trigger();
  // The opened address is the fixed download page with a source=update query, not the url field of
  // the fetched document.
  EXPECT_EQ(m.urls.opened, std::vector<std::string>{"https://cuewright.app/cuewright/api/download.php?source=update"});
  EXPECT_EQ(m.settingsShown, 0) << "the settings window is not opened";
  m.rig.main.advance(secs(1));
  EXPECT_TRUE(m.tabs.empty());
  EXPECT_EQ(m.https.requests().size(), requestsBefore) << "no new check";
}

TEST(MenuBarMenu, GoneMenuDoesNothingFromItemsOrPendingWork) {
  MenuRig m;
  m.menu->updateItem().trigger();  // the tab notification is pending
  // Destroyed while the tab post is pending; the advance then shows the pending work does nothing.
  m.menu.reset();
  m.rig.main.advance(secs(1));
  EXPECT_TRUE(m.tabs.empty());
  // The QMenu outlives it: its items are still there but do nothing.
  for (QAction* a : m.qmenu.actions()) a->trigger();
  EXPECT_EQ(m.quits, 0);
  EXPECT_EQ(m.settingsShown, 1);
  EXPECT_TRUE(m.rig.model->controlPanelsVisible()());
  m.rig.model->setControlPanelsVisible(false);
  m.rig.settle();  // no refresh of a gone menu
}

// The icon as a tray shows it, 22 pixels high, over a light and over a dark panel: in both a
// good part of it stands out from the panel, and the symbol stands out from the tile.
TEST(MenuBarMenu, TheIconReadsOnLightAndDarkTrays) {
  MenuRig m;
  ASSERT_TRUE(hasSymbol(kMenuBarSymbol));
  const QIcon icon = menuBarIcon();
  ASSERT_FALSE(icon.isNull());
  constexpr int kTrayPixels = 22;
  const QImage small = icon.pixmap(kTrayPixels, kTrayPixels).toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(small.width(), kTrayPixels);
  // Rec. 601 luma weights, giving a brightness from 0 to 255 for a colour.
  auto luma = [](QRgb c) { return 0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c); };
  for (QRgb tray : {qRgb(0xf2, 0xf2, 0xf2), qRgb(0xdd, 0xdd, 0xdd), qRgb(0x30, 0x30, 0x30), qRgb(0x10, 0x10, 0x10)}) {
    SCOPED_TRACE(luma(tray));
    QImage shown(kTrayPixels, kTrayPixels, QImage::Format_ARGB32);
    shown.fill(tray);
    QPainter p(&shown);
    p.drawImage(0, 0, small);
    p.end();
    int standingOut = 0;
    for (int y = 0; y < kTrayPixels; ++y)
      for (int x = 0; x < kTrayPixels; ++x) standingOut += std::abs(luma(shown.pixel(x, y)) - luma(tray)) > 100;
    // More than a sixth of the 484 pixels, that is over 80, must stand out.
    EXPECT_GT(standingOut, kTrayPixels * kTrayPixels / 6) << "the icon stands out from the tray";
  }
  const QImage image = icon.pixmap(kMenuBarIconPixels, kMenuBarIconPixels).toImage();
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "corners stay transparent";
  // The screen symbol: the bar along its top is white, the screen below it hollow, showing the
  // dark tile.
  const double unit = kMenuBarIconPixels / 100.0;
  const QRgb bar = image.pixel(static_cast<int>(50 * unit), static_cast<int>(29 * unit));
  const QRgb hollow = image.pixel(static_cast<int>(50 * unit), static_cast<int>(53 * unit));
  EXPECT_GT(luma(bar), 230) << std::hex << bar;
  // Opaque and dark: the hollow shows the tile rather than transparency.
  EXPECT_EQ(qAlpha(hollow), 255);
  EXPECT_LT(luma(hollow), 60) << std::hex << hollow;
  EXPECT_STREQ(kMenuBarTitle, "CueWright");
}

}  // namespace
}  // namespace cw::test
