/*
 * Tests ExtensionManager, which reports a camera extension through three observable values: a
 * status text, whether it is installed, and whether it must be enabled. These come from a probe, a
 * request backend and a URL opener. When camera access is authorized, a status check looks for the
 * extension's camera by name and applies what it finds on the main queue; otherwise, or when no
 * name matches, the result comes from a status tool's output. Activation and deactivation go
 * through the backend's delegate, whose answers become statuses on the main queue; answers that
 * arrive after the manager is gone change nothing.
 */
#include "app/capture/virtualcamera/ExtensionManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/VirtualScheduler.h"
#include "tests/capture/detail/CaptureFakes.h"

namespace cw::test {
namespace {

// Taken from the manager, so the cases build output with the identifier the parser looks for; the
// first test pins its value.
const std::string kID = ExtensionManager::kExtensionIdentifier;

class ExtensionManagerTest : public ::testing::Test {
 protected:
  ScopedLogCapture log;
  VirtualScheduler main;
  FakeExtensionProbe probe;
  FakeExtensionRequests requests;
  std::vector<std::string> opened;
  // The opener records each URL it is given and reports false.
  ExtensionManager m{{main, probe, requests, [this](const std::string& url) {
                        opened.push_back(url);
                        return false;
                      }}};
  std::vector<std::string> published;
  CancellableBag bag;

  // Each subscription records every change, in order, with a distinguishing text. published is
  // then cleared, so whatever was emitted on subscribing does not count and each test sees only
  // the changes it causes.
  ExtensionManagerTest() {
    m.extensionStatus().changes().sink([this](const std::string& s) { published.push_back("status:" + s); }).store(bag);
    m.isInstalled().changes().sink([this](bool b) { published.push_back(b ? "installed" : "notInstalled"); }).store(bag);
    m.needsCameraExtensionEnabled()
        .changes()
        .sink([this](bool b) { published.push_back(b ? "needsEnabled" : "enabledOrAbsent"); })
        .store(bag);
    published.clear();
  }
  // Collects the three current values in the order status, installed, needs-enabling, so one
  // comparison checks them all.
  [[nodiscard]] ExtensionManager::ToolVerdict state() const {
    return {m.extensionStatus()(), m.isInstalled()(), m.needsCameraExtensionEnabled()()};
  }
  // Delegate of the latest submission. lock() gives null once the manager has released it, so this
  // is only used while the manager lives.
  ExtensionRequestDelegate& delegate() { return *requests.submissions.back().delegate.lock(); }
};

// Constructing the manager neither looks for cameras nor runs the tool.
TEST_F(ExtensionManagerTest, StartsNotInstalledWithoutAskingTheSystem) {
  EXPECT_EQ(state(), (ExtensionManager::ToolVerdict{"Not Installed", false, false}));
  EXPECT_FALSE(m.needsApproval()());
  EXPECT_FALSE(m.hasUserEngaged);
  EXPECT_EQ(probe.discoveries + probe.toolRuns, 0);
  EXPECT_EQ(kID, "com.orbelfin.cuewright.CameraExtension");
}

// The first line containing the identifier, spelled with exact case, decides. A waiting-for-user
// or waiting-for-approval wording, in any letter case, wins over all else. Activated and enabled
// together, in either order, mean ready; activated alone or with disabled means none. Lines break
// at \n, \r, U+2028 and U+0085, and output that is not valid UTF-8 gives none.
TEST(ExtensionManagerTool, TheToolsLineDecides) {
  using V = ExtensionManager::ToolVerdict;
  const V none{"Not Installed", false, false};
  const V waiting{"Enable in System Settings", false, true};
  const V ready{"Restart video apps to use", true, false};
  struct Case {
    const char* name;
    std::string output;
    V verdict;
  };
  const Case cases[] = {
      {"activated and enabled", kID + " (1.0.0) [activated enabled]\n", ready},
      {"enabled before activated", "x " + kID + " enabled, activated\n", ready},
      {"activated but disabled", kID + " (1.0.0) [activated disabled]\n", none},
      {"activated only", kID + " activated\n", none},
      {"waiting in capitals", kID + " [ACTIVATED WAITING FOR USER]\n", waiting},
      {"waiting for approval", kID + " waiting for approval\n", waiting},
      {"waiting wins over installed", kID + " activated enabled waiting for user\n", waiting},
      {"only the first line counts", kID + " activated disabled\n" + kID + " activated enabled\n", none},
      {"the first line with the identifier", "header activated enabled\n" + kID + " activated enabled\n", ready},
      {"identifier in other letters", "COM.ORBELFIN.CUEWRIGHT.CAMERAEXTENSION activated enabled\n", none},
      {"no line", "nothing here\n", none},
      {"empty", "", none},
      {"not UTF-8", kID + " activated enabled \xff\n", none},
      {"carriage returns split lines", "a\r" + kID + " activated\renabled\n", none},
      {"line separator splits lines", "a\u2028" + kID + " activated enabled", ready},
      {"next-line character splits lines", kID + " activated\u0085enabled", none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExtensionManager::parseToolOutput(c.output), c.verdict);
  }
}

// Without camera access the tool runs inside checkStatus, so the state is already set without
// running the queue. The status is published first, then installed, then needs-enabling.
TEST_F(ExtensionManagerTest, WithoutCameraAccessTheToolDecidesAtOnce) {
  probe.listExtension("activated enabled");
  m.checkStatus();
  EXPECT_EQ(state(), (ExtensionManager::ToolVerdict{"Restart video apps to use", true, false}));
  EXPECT_EQ(probe.toolRuns, 1);
  EXPECT_EQ(probe.discoveries, 0) << "no camera was looked for";
  EXPECT_EQ(published, (std::vector<std::string>{"status:Restart video apps to use", "installed", "enabledOrAbsent"}));
}

// A device whose name matches the extension's camera gives Active with no tool run, but only after
// the main queue runs.
TEST_F(ExtensionManagerTest, TheExtensionsCameraMakesItActiveThroughTheMainQueue) {
  probe.authorized = true;
  probe.names = {"Integrated Camera", "cuewright Camera"};
  m.checkStatus();
  EXPECT_EQ(m.extensionStatus()(), "Not Installed") << "applied on the main queue, after the check returned";
  main.runUntilIdle();
  EXPECT_EQ(state(), (ExtensionManager::ToolVerdict{"Active", true, false}));
  EXPECT_EQ(published, (std::vector<std::string>{"status:Active", "installed", "enabledOrAbsent"}));
  EXPECT_EQ(probe.toolRuns, 0);
}

// Name matching is case sensitive. Discovery happens inside checkStatus, and the tool then runs as
// queued work. In this waiting case, needs-enabling is published before installed, and
// notInstalled is published even though installed was already false.
TEST_F(ExtensionManagerTest, ACameraNamedInCapitalsDoesNotCountAndTheToolDecides) {
  probe.authorized = true;
  probe.names = {"CUEWRIGHT Camera"};
  probe.listExtension("waiting for user");
  std::vector<std::string> trace;
  probe.trace = &trace;
  m.checkStatus();
  EXPECT_EQ(trace, (std::vector<std::string>{"discovery"}));
  main.runUntilIdle();
  EXPECT_EQ(trace, (std::vector<std::string>{"discovery", "tool"}));
  EXPECT_EQ(state(), (ExtensionManager::ToolVerdict{"Enable in System Settings", false, true}));
  EXPECT_EQ(published, (std::vector<std::string>{"status:Enable in System Settings", "needsEnabled", "notInstalled"}));
}

// Each failing run follows a run that made the extension installed, so Not Installed shows the
// failure resets it. A run that could not start logs its error text, and a timed-out run counts as
// not installed even when its listing is good.
TEST_F(ExtensionManagerTest, AToolThatCannotRunOrRunsTooLongMeansNotInstalled) {
  probe.listExtension("activated enabled");
  m.checkStatus();
  probe.run = {false, false, "", "No such file or directory"};
  m.checkStatus();
  EXPECT_EQ(state(), (ExtensionManager::ToolVerdict{"Not Installed", false, false}));
  EXPECT_TRUE(log.sink().contains("Failed to check extension status: No such file or directory"));
  m.checkStatus();
  probe.listExtension("activated enabled");
  probe.run.timedOut = true;
  m.checkStatus();
  EXPECT_EQ(state(), (ExtensionManager::ToolVerdict{"Not Installed", false, false})) << "killed at its time-out";
}

// Codes in the request error domain map to fixed texts, and unlisted codes such as 5, 11 and 12
// show as their number. An error from another domain shows its own description, even with code 4,
// which is a listed code.
TEST(ExtensionManagerFailures, EachFailureCodeHasItsText) {
  struct Case {
    ExtensionRequestError error;
    std::string text;
  };
  const std::string d = kExtensionRequestErrorDomain;
  const Case cases[] = {
      {{d, 1, ""}, "Error: unknown"},
      {{d, 2, ""}, "Error: missing entitlement"},
      {{d, 3, ""}, "Move app to /Applications"},
      {{d, 4, ""}, "Error: extension not found in bundle"},
      {{d, 8, ""}, "Error: code signature invalid"},
      {{d, 9, ""}, "Error: validation failed"},
      {{d, 10, ""}, "Error: forbidden by system policy"},
      {{d, 13, ""}, "Error: missing entitlement on host app"},
      {{d, 5, ""}, "Error code: 5"},
      {{d, 11, ""}, "Error code: 11"},
      {{d, 12, ""}, "Error code: 12"},
      {{"POSIX", 4, "disk full"}, "Error: disk full"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtensionManager::failureStatus(c.error), c.text) << c.error.code;
}

// For each result, Activating... stays until the main queue runs. A result of 0 then shows an
// installed text followed by a fresh check's tool verdict, 1 asks for a restart, and other values
// such as 7 give Unknown.
TEST_F(ExtensionManagerTest, RequestResultsAndTheirOrderOnTheMainQueue) {
  struct Case {
    long result;
    std::vector<std::string> statuses;
  };
  probe.listExtension("activated enabled");
  const Case cases[] = {
      {0, {"status:Activating...", "status:Installed — Restart apps to use", "status:Restart video apps to use"}},
      {1, {"status:Activating...", "status:Restart required"}},
      {7, {"status:Activating...", "status:Unknown"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    published.clear();
    m.activate();
    ASSERT_EQ(requests.submissions.back().kind, "activate");
    EXPECT_EQ(requests.submissions.back().identifier, kID);
    EXPECT_EQ(requests.submissions.back().queue, &main);
    EXPECT_FALSE(m.pendingDeactivation());
    // The delegate is called directly, outside the queue. The expected Activating... below shows
    // the manager defers its status change to a task of its own.
    delegate().requestDidFinish(c.result);
    EXPECT_TRUE(log.sink().contains("Extension request finished: " + std::to_string(c.result)));
    EXPECT_EQ(m.extensionStatus()(), "Activating...") << "a task of its own, after the callback";
    main.runUntilIdle();
    std::vector<std::string> statuses;
    // Only status changes are compared; installed and needs-enabling changes are filtered out.
    for (const auto& p : published)
      if (p.rfind("status:", 0) == 0) statuses.push_back(p);
    EXPECT_EQ(statuses, c.statuses);
  }
}

// Once the backend asks for approval, needsApproval stays true through a later success. The
// delegate answers replace when asked to swap versions.
TEST_F(ExtensionManagerTest, ApprovalIsAskedAndStaysAskedAfterASuccess) {
  m.activate();
  EXPECT_EQ(m.extensionStatus()(), "Activating...");
  EXPECT_TRUE(log.sink().contains("Requesting activation of camera extension"));
  requests.needsApproval();
  main.runUntilIdle();
  EXPECT_TRUE(log.sink().contains("Extension needs user approval"));
  EXPECT_EQ(m.extensionStatus()(), "Needs Approval");
  EXPECT_TRUE(m.needsApproval()());
  requests.finish(0);
  main.runUntilIdle();
  EXPECT_TRUE(m.needsApproval()()) << "never cleared during the run";
  EXPECT_EQ(delegate().actionForReplacingExtension("1.0", "2.0"), ExtensionReplacementAction::replace);
  EXPECT_TRUE(log.sink().contains("Replacing existing extension"));
}

// A refused deactivation points the user to System Settings, clears the pending flag and leaves
// needs-enabling false. A later activation failing with code 3 shows that code's text from the
// failure table.
TEST_F(ExtensionManagerTest, ARefusedDeactivationDirectsToTheSettingsThenAnActivationFailureHasItsText) {
  m.deactivate();
  EXPECT_EQ(m.extensionStatus()(), "Uninstalling…");
  EXPECT_TRUE(m.pendingDeactivation());
  EXPECT_EQ(requests.submissions.back().kind, "deactivate");
  requests.fail({kExtensionRequestErrorDomain, 1, "refused"});
  main.runUntilIdle();
  EXPECT_TRUE(log.sink().contains("Extension request failed: refused"));
  EXPECT_TRUE(log.sink().contains("Deactivation failed (code 1). Directing user to System Settings."));
  EXPECT_EQ(m.extensionStatus()(), "Disable in System Settings");
  EXPECT_FALSE(m.needsCameraExtensionEnabled()());
  EXPECT_FALSE(m.pendingDeactivation());
  m.activate();
  requests.fail({kExtensionRequestErrorDomain, 3, "wrong place"});
  main.runUntilIdle();
  EXPECT_EQ(m.extensionStatus()(), "Move app to /Applications");
}

// After a completed removal the manager shows Not Installed itself before its check, and the
// check's empty listing repeats it. Each value is published every time it is set, even when
// unchanged, and installed is never published.
TEST_F(ExtensionManagerTest, ACompletedRemovalShowsNotInstalledBeforeTheCheck) {
  probe.listExtension("activated enabled");
  m.checkStatus();
  ASSERT_TRUE(m.isInstalled()());
  probe.run = {true, false, "", ""};  // removed: the tool lists nothing
  published.clear();
  m.deactivate();
  requests.finish(0);
  main.runUntilIdle();
  EXPECT_EQ(published, (std::vector<std::string>{"status:Uninstalling…", "status:Not Installed", "notInstalled",
                                                 "status:Not Installed", "notInstalled", "enabledOrAbsent"}));
  EXPECT_EQ(std::count(published.begin(), published.end(), "installed"), 0) << "never shown installed";
}

// The opener receives one fixed settings address.
TEST_F(ExtensionManagerTest, OpensTheExtensionSettingsAddress) {
  m.openExtensionSettings();
  EXPECT_EQ(opened, (std::vector<std::string>{"x-apple.systempreferences:com.apple.LoginItems-Settings.extension"}));
}

// The manager is destroyed while a finished request and a camera check are still queued. Its
// delegate's weak pointer expires, and running the queue afterwards runs no tool.
TEST(ExtensionManagerLifetime, AnswersAfterTheManagerIsGoneDoNothing) {
  VirtualScheduler main;
  FakeExtensionProbe probe;
  FakeExtensionRequests requests;
  {
    // A null opener is accepted, since nothing here opens settings.
    ExtensionManager m({main, probe, requests, nullptr});
    m.activate();
    requests.finish(0);
    probe.authorized = true;
    m.checkStatus();
  }
  EXPECT_TRUE(requests.submissions.back().delegate.expired());
  main.runUntilIdle();
  EXPECT_EQ(probe.toolRuns, 0);
}

}  // namespace
}  // namespace cw::test
