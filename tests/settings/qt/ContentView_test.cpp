// The settings window's content: the sidebar, navigation, the detail area, the reset dialog,
// appearance and hiding, on the offscreen platform.
#include "app/settings/qt/ContentView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <string>

#include "app/control/ShortcutCapture.h"
#include "app/delegate/SettingsRequests.h"
#include "app/delegate/qt/SettingsWindowController.h"
#include "app/settings/qt/RecordingTab.h"
#include "app/settings/qt/ScriptTab.h"
#include "app/settings/qt/VirtualCamTab.h"
#include "tests/fakes/qt/SettingsRig.h"
#include "tests/fakes/qt/ShellRig.h"

namespace cw::test {
namespace {

// A factory whose tabs are labels naming themselves, each made anew.
SettingsTabFactory labelTabs(int& made) {
  // Registers a builder for every NavItem. Each call increments made and returns a new 120x40
  // label whose text is the item's raw value, so tests can tell which tab is shown and count how
  // often one was built. made is captured by reference and must outlive the factory.
  SettingsTabFactory tabs;
  for (NavItem item : kAllNavItems)
    tabs.set(item, [item, &made](const SettingsTabContext&) {
      ++made;
      // The QString is built from the explicit data and size of rawValue rather than relying on a
      // terminator.
      auto* label = new QLabel(QString::fromUtf8(rawValue(item).data(), static_cast<int>(rawValue(item).size())));
      label->setFixedSize(120, 40);
      return label;
    });
  return tabs;
}

QString shownTab(const ContentView& view) {
  // Returns an empty string when the current tab is not a QLabel, as with the default tabs.
  auto* label = dynamic_cast<QLabel*>(view.currentTab());
  return label ? label->text() : QString();
}

TEST(ContentView, TheSidebarListsElevenEntriesAndStartsOnPanel) {
  SettingsRig rig;
  ContentView view(rig.services());
  // Of the 11 rows, 9 are NavButtons and the rows at indices 5 and 8 are gaps. The view starts
  // with panel selected and highlighted, at a minimum size of 800x540.
  ASSERT_EQ(view.sidebarRows().size(), 11u);
  int buttons = 0;
  for (QWidget* row : view.sidebarRows())
    if (dynamic_cast<NavButton*>(row)) ++buttons;
  EXPECT_EQ(buttons, 9);
  EXPECT_EQ(dynamic_cast<NavButton*>(view.sidebarRows()[5]), nullptr) << "a gap";
  EXPECT_EQ(dynamic_cast<NavButton*>(view.sidebarRows()[8]), nullptr) << "a gap";
  EXPECT_EQ(view.navigation().selected()(), NavItem::panel);
  EXPECT_TRUE(view.navButton(NavItem::panel).look().highlighted);
  EXPECT_EQ(view.minimumSize(), QSize(800, 540));
}

TEST(ContentView, NavigateToTabSelectsAndIgnoresUnknownObjects) {
  SettingsRig rig;
  int made = 0;
  ContentView view(rig.services(), labelTabs(made));
  // The notification's object must be a std::string matching a raw value exactly. "recording" in
  // the wrong case, an int and an empty std::any are all ignored, leaving the previous selection
  // and highlight in place.
  rig.notifications.post(kNavigateToTabNotification, std::string("Recording"));
  EXPECT_EQ(shownTab(view), "Recording");
  rig.notifications.post(kNavigateToTabNotification, std::string("Virtual Cam"));
  EXPECT_EQ(shownTab(view), "Virtual Cam");
  for (std::any object : {std::any(std::string("recording")), std::any(3), std::any()})
    rig.notifications.post(kNavigateToTabNotification, object);
  EXPECT_EQ(shownTab(view), "Virtual Cam");
  EXPECT_TRUE(view.navButton(NavItem::virtualCam).look().highlighted);
  EXPECT_FALSE(view.navButton(NavItem::recording).look().highlighted);
}

TEST(ContentView, EachSelectionMakesTheTabAnewButTheSameTabIsKept) {
  SettingsRig rig;
  int made = 0;
  ContentView view(rig.services(), labelTabs(made));
  // Construction already builds the initial panel tab, so made is 1. Text makes it 2, clicking
  // text again keeps the same widget, and panel builds a new one, making 3.
  EXPECT_EQ(made, 1);
  view.navButton(NavItem::text).click();
  EXPECT_EQ(made, 2);
  QWidget* font = view.currentTab();
  view.navButton(NavItem::text).click();
  EXPECT_EQ(made, 2);
  EXPECT_EQ(view.currentTab(), font);
  view.navButton(NavItem::panel).click();
  EXPECT_EQ(made, 3);
}

TEST(ContentView, AScriptTabStartsOnSlotOneEachTimeItIsShown) {
  SettingsRig rig;
  ContentView view(rig.services());
  view.navButton(NavItem::script).click();
  auto* tab = dynamic_cast<ScriptTab*>(view.currentTab());
  ASSERT_NE(tab, nullptr);
  // The chosen slot lives in this tab instance, so leaving and returning to the script tab builds
  // a new one that starts on slot 0.
  tab->slotButton(2).click();
  EXPECT_EQ(tab->state().selectedSlot()(), 2);
  view.navButton(NavItem::text).click();
  view.navButton(NavItem::script).click();
  tab = dynamic_cast<ScriptTab*>(view.currentTab());
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->state().selectedSlot()(), 0);
  EXPECT_TRUE(tab->slotButton(0).isSelected());
}

TEST(ContentView, EveryTabHasItsView) {
  SettingsRig rig;
  ContentView view(rig.services());
  for (NavItem item : kAllNavItems) {
    // Each item must have a builder in the default factory, and each built tab must have child
    // widgets, so no entry falls back to an empty view.
    ASSERT_TRUE(defaultSettingsTabs().has(item)) << rawValue(item);
    rig.notifications.post(kNavigateToTabNotification, std::string(rawValue(item)));
    ASSERT_NE(view.currentTab(), nullptr);
    EXPECT_FALSE(view.currentTab()->children().isEmpty()) << rawValue(item);
  }
  rig.notifications.post(kNavigateToTabNotification, std::string("Recording"));
  EXPECT_NE(dynamic_cast<RecordingTab*>(view.currentTab()), nullptr);
  rig.notifications.post(kNavigateToTabNotification, std::string("Virtual Cam"));
  EXPECT_NE(dynamic_cast<VirtualCamTab*>(view.currentTab()), nullptr);
}

TEST(ContentView, TheVirtualCamRowIsDimmedWhileTheExtensionIsMissingAndStillSelectable) {
  SettingsRig rig;
  ContentView view(rig.services());
  NavButton& row = view.navButton(NavItem::virtualCam);
  EXPECT_EQ(row.look().text, NavTextStyle::tertiary);
  EXPECT_TRUE(row.look().showsMissingMark);
  EXPECT_EQ(row.toolTip(), QString::fromUtf8("Extension not installed — click to install"));
  EXPECT_TRUE(view.navButton(NavItem::recording).toolTip().isEmpty());

  // With the default rig, the extension is reported missing, so the row is dimmed and marked with
  // a tooltip. The view is shown and events processed so that the click lands on a laid-out row,
  // which must still select it.
  view.resize(800, 560);
  view.show();
  QApplication::processEvents();
  click(row);
  EXPECT_EQ(view.navigation().selected()(), NavItem::virtualCam);

  // The manager learns that the extension is there: the mark goes without a click.
  rig.probe.listExtension("activated enabled");
  rig.extensionManager->checkStatus();
  EXPECT_FALSE(row.look().showsMissingMark);
  EXPECT_EQ(row.look().text, NavTextStyle::primary);
  EXPECT_TRUE(row.toolTip().isEmpty());
  view.hide();
}

TEST(ContentView, ARowIsClickableInsideItsMarginsOnly) {
  SettingsRig rig;
  ContentView view(rig.services());
  view.resize(800, 560);
  view.show();
  QApplication::processEvents();
  NavButton& row = view.navButton(NavItem::playback);
  EXPECT_EQ(row.width(), 168);
  // The row is 168 px wide, and its clickable rectangle is inset 8 px on each side. The press and
  // release at x = 3 fall inside the row but outside that rectangle, so panel stays selected until
  // a real click.
  EXPECT_EQ(row.buttonRect(), row.rect().adjusted(8, 0, -8, 0));
  const QPoint margin(3, row.height() / 2);
  QMouseEvent press(QEvent::MouseButtonPress, margin, row.mapToGlobal(margin), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, margin, row.mapToGlobal(margin), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(&row, &press);
  QCoreApplication::sendEvent(&row, &release);
  EXPECT_EQ(view.navigation().selected()(), NavItem::panel);
  click(row);
  EXPECT_EQ(view.navigation().selected()(), NavItem::playback);
  view.hide();
}

TEST(ContentView, EachAppearanceChecksTheExtensionAndHidingEndsAKeyCapture) {
  SettingsRig rig;
  ContentView view(rig.services());
  // Each show runs the probe tool exactly once more, and hiding clears the global
  // isCapturingShortcut flag.
  const int before = rig.probe.toolRuns;
  view.show();
  EXPECT_EQ(rig.probe.toolRuns, before + 1);
  isCapturingShortcut = true;
  view.hide();
  EXPECT_FALSE(isCapturingShortcut);
  view.show();
  EXPECT_EQ(rig.probe.toolRuns, before + 2);
  view.hide();
}

TEST(ContentView, TheSelectionSurvivesHidingAndReopeningTheWindow) {
  SettingsRig rig;
  ContentView* content = nullptr;
  // The factory stores the view it builds in content. After close() hides the window and present()
  // shows it again, that view's selection must still be shortcuts.
  SettingsWindowController window(rig.main, [&]() -> QWidget* { return content = new ContentView(rig.services()); });
  window.createWindow();
  window.present();
  rig.settle();
  ASSERT_NE(content, nullptr);
  content->navButton(NavItem::shortcuts).click();
  window.window()->close();
  EXPECT_FALSE(window.window()->isVisible());
  window.present();
  rig.settle();
  EXPECT_EQ(content->navigation().selected()(), NavItem::shortcuts);
  window.window()->close();
}

TEST(ContentView, TheDetailIsAnchoredTopLeft) {
  SettingsRig rig;
  int made = 0;
  ContentView view(rig.services(), labelTabs(made));
  view.resize(800, 560);
  view.show();
  QApplication::processEvents();
  QWidget* tab = view.currentTab();
  // A fixed-size tab keeps its 120x40 size at the origin of the detail area, while the script tab,
  // which expands, must cover the detail area's full size.
  EXPECT_EQ(tab->geometry(), QRect(0, 0, 120, 40)) << "a fixed-size tab keeps its size at the top left";
  EXPECT_EQ(view.detailArea().geometry().left(), 169) << "after the sidebar and the divider";
  view.hide();

  ContentView scripts(rig.services());
  scripts.resize(800, 560);
  scripts.show();
  QApplication::processEvents();
  scripts.navButton(NavItem::script).click();
  EXPECT_EQ(scripts.currentTab()->geometry(), QRect(QPoint(0, 0), scripts.detailArea().size()))
      << "an expanding tab takes the whole area";
  scripts.hide();
}

// At the window's smallest size the tabs that are made to fit show everything: no scroll bar.
TEST(ContentView, ThePanelAndShortcutsTabsFitTheSmallestWindow) {
  SettingsRig rig;
  ContentView view(rig.services());
  view.resize(800, 540);
  view.show();
  for (NavItem item : {NavItem::panel, NavItem::shortcuts}) {
    SCOPED_TRACE(std::string(rawValue(item)));
    view.navButton(item).click();
    // settle() and several rounds of processEvents let deferred layout finish before the scroll
    // bar's visibility is read.
    rig.settle();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    auto* scroll = dynamic_cast<QScrollArea*>(view.currentTab());
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible())
        << "scrolls by " << scroll->verticalScrollBar()->maximum() << " px; its content wants "
        << scroll->widget()->sizeHint().height() << " in " << scroll->viewport()->height();
  }
}

TEST(ContentView, TheResetDialogResetsTheSettingsButKeepsTheScripts) {
  SettingsRig rig;
  rig.model->setScript("the script");
  rig.model->setSlotText("slot one", 0);
  rig.model->setSpeed(77);
  ContentView view(rig.services());
  view.show();

  view.resetButton().click();
  // cancel must leave speed at 77 and clear the confirmation flag. The dialog is looked up again
  // after the second click rather than reusing the earlier pointer.
  QMessageBox* dialog = view.resetDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->text(), QString::fromUtf8("Reset all settings to their defaults?"));
  EXPECT_EQ(dialog->informativeText(), QString::fromUtf8("Your script won't be affected."));
  EXPECT_EQ(dialog->textFormat(), Qt::PlainText);
  ASSERT_EQ(dialog->buttons().size(), 2);
  QAbstractButton* reset = nullptr;
  QAbstractButton* cancel = nullptr;
  // The two buttons are found by their text, then checked for a destructive role and a reject
  // role.
  for (QAbstractButton* b : dialog->buttons()) {
    if (b->text() == "Reset to Defaults") reset = b;
    if (b->text() == "Cancel") cancel = b;
  }
  ASSERT_NE(reset, nullptr);
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(dialog->buttonRole(reset), QMessageBox::DestructiveRole);
  EXPECT_EQ(dialog->buttonRole(cancel), QMessageBox::RejectRole);
  cancel->click();
  QApplication::processEvents();
  EXPECT_EQ(rig.model->speed()(), 77);
  EXPECT_FALSE(view.navigation().showResetConfirm()());

  view.resetButton().click();
  dialog = view.resetDialog();
  ASSERT_NE(dialog, nullptr);
  for (QAbstractButton* b : dialog->buttons())
    if (b->text() == "Reset to Defaults") b->click();
  QApplication::processEvents();
  // Confirming resets speed to its default of 20, while the script and the slot text keep their
  // values.
  EXPECT_EQ(rig.model->speed()(), 20);
  EXPECT_EQ(rig.model->script()(), "the script");
  EXPECT_EQ(rig.model->slotText(0), "slot one");
  EXPECT_FALSE(view.navigation().showResetConfirm()());
  view.hide();
}

}  // namespace
}  // namespace cw::test
