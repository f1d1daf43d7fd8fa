// The Updates and About tab over a real update checker whose answers the test gives: the
// check row while checking, the status lines, automatic checking, the copy button's
// "Copied!" on virtual time and the two links.
#include "app/settings/qt/UpdatesTab.h"

#include <gtest/gtest.h>

#include "app/settings/AboutInfo.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/VirtualScheduler.h"
#include "tests/fakes/FakeClipboard.h"
#include "tests/fakes/FakeWorkspace.h"
#include "tests/fakes/TestValues.h"
#include "tests/settings/detail/UpdateFakes.h"
#include "tests/ui/detail/OffscreenApp.h"

namespace cw::test {
namespace {

// The fixture wires a real UpdateChecker to in-memory preferences, an HTTPS client the test
// answers, a virtual main queue and a wall clock. Members are built in declaration order, so every
// service exists before the checker and the tab that take references to it.
class UpdatesTabTest : public ::testing::Test {
 protected:
  UpdatesTabTest() { qtApp(); }
  // Answers the one pending request with body, then drains the virtual queue so the result reaches
  // the tab. The test fails if no request is waiting.
  void answer(const std::string& body) {
    ASSERT_TRUE(https.respondBody(body));
    main.runUntilIdle();
  }

  std::unique_ptr<Preferences> prefs = Preferences::inMemory();
  FakeHttpsClient https;
  VirtualScheduler main;
  FakeWallClock wall;
  FakeClipboard clipboard;
  FakeWorkspace workspace;
  // "1.4.2" is the running version, so a reply of 1.4.2 reads as up to date and 1.5.0 reads as an
  // update.
  UpdateChecker checker{*prefs, https, main, wall, "updates.example.org", "1.4.2"};
  UpdatesTab tab{checker, clipboard, workspace, main};
};

TEST_F(UpdatesTabTest, NeverCheckedShowsNeverAndNoStatusLine) {
  EXPECT_EQ(tab.lastChecked().text(), "Last checked: Never");
  EXPECT_TRUE(tab.checkButton().isEnabled());
  EXPECT_TRUE(tab.spinner().isHidden());
  EXPECT_TRUE(tab.availableLine().isHidden());
  EXPECT_TRUE(tab.upToDateLine().isHidden());
  EXPECT_TRUE(tab.failedLine().isHidden());
  EXPECT_EQ(tab.versionLine().text().toStdString(), aboutVersionLine(UpdateChecker::currentAppVersion()));
  EXPECT_EQ(tab.supportText().text().toStdString(), std::string("support: ") + kSupportEmail);
}

TEST_F(UpdatesTabTest, CheckingDisablesTheButtonThenTheOutcomeShows) {
  // The click only starts the check. Running the queue sends the request, which stays pending
  // until answer is called, so the busy state can be seen in between.
  tab.checkButton().click();
  main.runUntilIdle();
  EXPECT_FALSE(tab.checkButton().isEnabled());
  EXPECT_FALSE(tab.spinner().isHidden());
  EXPECT_TRUE(tab.upToDateLine().isHidden() && tab.availableLine().isHidden() && tab.failedLine().isHidden());

  answer(R"({"version": "1.5.0", "url": "https://x/get", "notes": "Faster scrolling"})");
  EXPECT_TRUE(tab.checkButton().isEnabled());
  EXPECT_TRUE(tab.spinner().isHidden());
  EXPECT_FALSE(tab.availableLine().isHidden());
  EXPECT_EQ(tab.availableText().text(), "Update available: v1.5.0");
  EXPECT_EQ(tab.notes().text(), "Faster scrolling");
  EXPECT_FALSE(tab.notes().isHidden());
  EXPECT_EQ(tab.lastChecked().text(), "Last checked: Just now");
  tab.downloadButton().click();
  ASSERT_EQ(workspace.opened.size(), 1u);
  // The button opens whatever page the checker reports; if it reports none, the "?" fallback makes
  // the comparison fail.
  EXPECT_EQ(workspace.opened[0], checker.downloadPageURL().value_or("?"));

  // Found earlier, it stays with its button while the next check runs.
  tab.checkForUpdatesAction();
  main.runUntilIdle();
  EXPECT_FALSE(tab.availableLine().isHidden());
  answer(R"({"version": "1.5.1", "url": "https://x/get", "notes": ""})");
  EXPECT_EQ(tab.availableText().text(), "Update available: v1.5.1");
  EXPECT_TRUE(tab.notes().isHidden()) << "empty notes show no line";
}

TEST_F(UpdatesTabTest, AFailureAfterAnEarlierSuccessShowsTheFailureNeverUpToDate) {
  tab.checkForUpdatesAction();
  answer(kValid);  // 1.4.2: the running version
  EXPECT_FALSE(tab.upToDateLine().isHidden());
  EXPECT_EQ(tab.upToDateText().text(), QString::fromStdString(upToDateLine(UpdateChecker::currentAppVersion())));
  tab.checkForUpdatesAction();
  // A response carrying an error and no status counts as a failed check. It must hide the
  // up-to-date line left by the earlier success.
  ASSERT_TRUE(https.respond(HttpsResponse{"offline", std::nullopt, 0, ""}));
  main.runUntilIdle();
  EXPECT_FALSE(tab.failedLine().isHidden());
  EXPECT_TRUE(tab.upToDateLine().isHidden());
}

TEST_F(UpdatesTabTest, TheAutomaticCheckBoxIsBoundToThePreference) {
  EXPECT_TRUE(tab.autoCheck().isChecked());
  // A click writes through the checker to the stored preference at once. The other direction, from
  // the checker to the box, goes through the scheduler, so the queue is run before the box is read
  // again.
  tab.autoCheck().click();
  EXPECT_FALSE(checker.autoCheck()());
  EXPECT_EQ(prefs->boolValue(kAutoCheckUpdatesKey), std::optional<bool>(false));
  checker.setAutoCheck(true);
  main.runUntilIdle();
  EXPECT_TRUE(tab.autoCheck().isChecked());
}

// The second press at 1 s does not restart the timer. The label still shows at 1.99 s and is gone
// at 2.00 s, counted from the first press.
TEST_F(UpdatesTabTest, CopiedShowsFromTheFirstPressUntilTwoSecondsLater) {
  EXPECT_TRUE(tab.copiedText().isHidden());
  tab.copyButton().click();
  EXPECT_EQ(clipboard.text(), kSupportEmail);
  EXPECT_FALSE(tab.copiedText().isHidden());
  main.advance(secs(1));
  tab.copyButton().click();
  main.advance(secs(0.99));
  EXPECT_FALSE(tab.copiedText().isHidden());
  main.advance(secs(0.01));
  EXPECT_TRUE(tab.copiedText().isHidden()) << "2 s after the first press";
  EXPECT_EQ(tab.copyButton().toolTip(), kCopyEmailHelp);
}

TEST_F(UpdatesTabTest, TheWebLinkOpensTheProductPage) {
  EXPECT_EQ(tab.webLink().text(), kProductPageURL);
  tab.webLink().click();
  ASSERT_EQ(workspace.opened.size(), 1u);
  EXPECT_EQ(workspace.opened[0], kProductPageURL);
  // The page link must contain the product's path segment.
  EXPECT_NE(std::string(kProductPageURL).find("/cuewright"), std::string::npos);
}

}  // namespace
}  // namespace cw::test
