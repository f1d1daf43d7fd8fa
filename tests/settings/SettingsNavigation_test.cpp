// The settings window's selection, its "navigateToTab" receiver, the extension refresh and the
// reset confirmation, over a real model and extension manager.
#include "app/settings/SettingsNavigation.h"

#include <gtest/gtest.h>

#include "app/capture/virtualcamera/ExtensionManager.h"
#include "app/delegate/SettingsRequests.h"
#include "tests/capture/detail/CaptureFakes.h"
#include "tests/fakes/ModelRig.h"

namespace cw::test {
namespace {

// Builds a real extension manager over the fake probe and request fakes, then the navigation over
// the notification center, that manager and the model. Members are built in declaration order, so
// extensions and nav must stay below the members they take by reference.
struct NavigationRig : ModelRig {
  NotificationCenter notifications;
  FakeExtensionProbe probe;
  FakeExtensionRequests requests;
  ExtensionManager extensions{{main, probe, requests, nullptr}};
  SettingsNavigation nav{notifications, extensions, *model};
};

TEST(SettingsNavigation, ANewWindowStartsOnPanelWithNoDialog) {
  NavigationRig rig;
  EXPECT_EQ(rig.nav.selected()(), NavItem::panel);
  EXPECT_FALSE(rig.nav.showResetConfirm()());
}

// The posted object must be a std::string holding a tab's exact raw value. A lower-case name, an
// int, a string literal (which std::any stores as const char*) or no object at all leave the
// selection on script. Each case builds a fresh rig so that no selection carries over.
TEST(SettingsNavigation, NavigateToTabSelectsKnownRawValuesOnly) {
  struct Case {
    const char* name;
    std::any object;
    NavItem expected;
  };
  const Case cases[] = {
      {"Recording", std::string("Recording"), NavItem::recording},
      {"Virtual Cam", std::string("Virtual Cam"), NavItem::virtualCam},
      {"Updates", std::string("Updates"), NavItem::updates},
      {"lower case", std::string("recording"), NavItem::script},
      {"an integer", 7, NavItem::script},
      {"a C string", "Recording", NavItem::script},
      {"no object", std::any(), NavItem::script},
  };
  for (const Case& c : cases) {
    NavigationRig rig;
    rig.nav.select(NavItem::script);
    rig.notifications.post(kNavigateToTabNotification, c.object);
    EXPECT_EQ(rig.nav.selected()(), c.expected) << c.name;
  }
}

// selected() publishes only on a real change. Choosing panel again, directly or through the
// notification, sends nothing, and selecting text twice publishes once. The Cancellable keeps the
// subscription alive for the whole test.
TEST(SettingsNavigation, SelectingTheShownTabChangesNothing) {
  NavigationRig rig;
  int published = 0;
  Cancellable t = rig.nav.selected().changes().sink([&](const NavItem&) { ++published; });
  rig.nav.select(NavItem::panel);
  rig.notifications.post(kNavigateToTabNotification, std::string("Panel"));
  EXPECT_EQ(published, 0);
  rig.nav.select(NavItem::text);
  rig.nav.select(NavItem::text);
  EXPECT_EQ(published, 1);
}

// The second argument of navButtonIsDisabled says whether the extension is present. A new
// navigation has the virtual cam row disabled, and it re-reads the extension state only when
// appeared() runs, so listing the extension changes nothing until then.
TEST(SettingsNavigation, OnlyTheVirtualCamRowIsDisabledAndOnlyWhileTheExtensionIsMissing) {
  NavigationRig rig;
  for (NavItem item : kAllNavItems) {
    EXPECT_EQ(navButtonIsDisabled(item, false), item == NavItem::virtualCam) << rawValue(item);
    EXPECT_FALSE(navButtonIsDisabled(item, true)) << rawValue(item);
  }
  EXPECT_TRUE(rig.nav.isDisabled(NavItem::virtualCam));
  rig.probe.listExtension("activated enabled");
  rig.nav.appeared();
  EXPECT_FALSE(rig.nav.isDisabled(NavItem::virtualCam));
  // A disabled row can still be chosen: its tab offers the installation.
  rig.probe.listExtension("activated disabled");
  rig.nav.appeared();
  rig.nav.select(NavItem::virtualCam);
  EXPECT_EQ(rig.nav.selected()(), NavItem::virtualCam);
}

// Each appeared() runs the probe's tool once, with nothing cached between appearances. The count
// is taken relative to whatever construction already ran.
TEST(SettingsNavigation, EachAppearanceChecksTheExtensionOnce) {
  NavigationRig rig;
  const int before = rig.probe.toolRuns;
  rig.nav.appeared();
  rig.nav.appeared();
  EXPECT_EQ(rig.probe.toolRuns - before, 2);
}

// A look holds the text style, the selected flag, the disabled flag and the help text. A disabled
// row uses the tertiary style and the install hint even while selected. An enabled row uses
// primary when selected and secondary otherwise, with no help text.
TEST(SettingsNavigation, TheRowLooks) {
  struct Case {
    NavItem item, selected;
    bool disabled;
    NavButtonLook look;
  };
  const std::string help = "Extension not installed — click to install";
  const Case cases[] = {
      {NavItem::script, NavItem::script, false, {NavTextStyle::primary, true, false, ""}},
      {NavItem::script, NavItem::panel, false, {NavTextStyle::secondary, false, false, ""}},
      {NavItem::virtualCam, NavItem::panel, true, {NavTextStyle::tertiary, false, true, help}},
      {NavItem::virtualCam, NavItem::virtualCam, true, {NavTextStyle::tertiary, true, true, help}},
      {NavItem::virtualCam, NavItem::virtualCam, false, {NavTextStyle::primary, true, false, ""}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(navButtonLook(c.item, c.selected, c.disabled), c.look) << rawValue(c.item) << " " << c.disabled;
}

// Reset takes two steps. requestReset only shows the confirmation, and cancelReset hides it with
// nothing changed. confirmReset applies the defaults (speed 20 and font size 15 here) while the
// current script and an unsaved slot text stay as they were.
TEST(SettingsNavigation, ResetKeepsTheScriptAndTheSlotsAndCancelChangesNothing) {
  NavigationRig rig;
  rig.model->setScript("My script");
  rig.model->setSlotText("Unsaved slot two", 1);
  rig.model->setSpeed(55);
  rig.model->setFontSize(40);

  rig.nav.requestReset();
  EXPECT_TRUE(rig.nav.showResetConfirm()());
  rig.nav.cancelReset();
  EXPECT_FALSE(rig.nav.showResetConfirm()());
  EXPECT_EQ(rig.model->speed()(), 55);
  EXPECT_EQ(rig.model->fontSize()(), 40);

  rig.nav.requestReset();
  rig.nav.confirmReset();
  EXPECT_FALSE(rig.nav.showResetConfirm()());
  EXPECT_EQ(rig.model->speed()(), 20);
  EXPECT_EQ(rig.model->fontSize()(), 15);
  EXPECT_EQ(rig.model->script()(), "My script");
  EXPECT_EQ(rig.model->slotText(1), "Unsaved slot two");
}

// Pins the confirmation wording. The message promises that the script survives, which the reset
// test above checks against the model.
TEST(SettingsNavigation, TheDialogTexts) {
  EXPECT_STREQ(kResetDialogTitle, "Reset all settings to their defaults?");
  EXPECT_STREQ(kResetDialogMessage, "Your script won't be affected.");
  EXPECT_STREQ(kResetConfirmButton, "Reset to Defaults");
  EXPECT_STREQ(kResetCancelButton, "Cancel");
}

}  // namespace
}  // namespace cw::test
