// The virtual camera tab's content for the extension's state, and its appearance and
// "Check again" steps in order.
#include "app/settings/VirtualCamTabLook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace cw::test {
namespace {

// When installed, the content is uninstall steps if the status is kStatusDisableInSettings, and
// reinstall-and-uninstall otherwise, whatever the flags. When not installed, either flag or
// kStatusEnableInSettings gives approval steps; then kStatusMoveToApplications gives install with
// a note, and anything else gives install.
TEST(VirtualCamTabLook, ContentTable) {
  using C = VirtualCamContent;
  struct Case {
    bool installed;
    const char* status;
    bool approval, enable;
    C content;
  };
  const Case cases[] = {
      {true, kStatusDisableInSettings, false, false, C::uninstallSteps},
      {true, "Installed", false, false, C::reinstallAndUninstall},
      {true, "Installed", true, true, C::reinstallAndUninstall},  // installed wins over the flags
      {false, "Needs Approval", true, false, C::approvalSteps},
      {false, kStatusEnableInSettings, false, false, C::approvalSteps},
      {false, "Not Installed", false, true, C::approvalSteps},
      {false, kStatusMoveToApplications, true, false, C::approvalSteps},  // approval first
      {false, kStatusMoveToApplications, false, false, C::installWithNote},
      {false, "Not Installed", false, false, C::install},
      {false, "Activating...", false, false, C::install},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(virtualCamContent(c.installed, c.status, c.approval, c.enable), c.content)
        << c.installed << " " << c.status << " " << c.approval << " " << c.enable;
  }
  // The source camera is shown for both installed contents but not for install.
  EXPECT_TRUE(showsSourceCamera(C::uninstallSteps));
  EXPECT_TRUE(showsSourceCamera(C::reinstallAndUninstall));
  EXPECT_FALSE(showsSourceCamera(C::install));
}

TEST(VirtualCamTabLook, DotAndVideoSectionFollowTheInstalledFlag) {
  // Only the installed flag decides the dot's colour and whether the install video section shows.
  EXPECT_EQ(virtualCamDot(true), VirtualCamDot::green);
  EXPECT_EQ(virtualCamDot(false), VirtualCamDot::orange);
  EXPECT_TRUE(showsInstallVideo(false));
  EXPECT_FALSE(showsInstallVideo(true));
}

TEST(VirtualCamTabLook, StatusesNamingAnotherSystemsSettingsAreShownInOurWords) {
  // Only the two statuses that point at system settings get new wording; all others, the empty
  // text included, pass through unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {kStatusEnableInSettings, "Enable the extension"},
      {kStatusDisableInSettings, "Remove the extension yourself"},
      {kStatusMoveToApplications, kStatusMoveToApplications},
      {"Not Installed", "Not Installed"},
      {"Restart video apps to use", "Restart video apps to use"},
      {"Error: validation failed", "Error: validation failed"},
      {"", ""},
  };
  for (const auto& [status, shown] : cases) EXPECT_EQ(shownExtensionStatus(status), shown) << status;
}

TEST(VirtualCamTabLook, WithoutTheLoopbackDeviceTheInstalledStatesSayWhoCanSeeTheCamera) {
  // Without the loopback device, the "Restart video apps to use" text is replaced, and both
  // installed statuses show the video program steps. With the device, neither happens. Statuses
  // that are not installed never show the steps, and the settings wording still applies to them.
  struct Case {
    const char* status;
    bool device;
    const char* shown;
    bool steps;
  } cases[] = {
      {"Restart video apps to use", false, "Installed — video apps need a loopback device", true},
      {"Restart video apps to use", true, "Restart video apps to use", false},
      {"Active", false, "Active", true},
      {"Active", true, "Active", false},
      {"Not Installed", false, "Not Installed", false},
      {"Enable in System Settings", false, "Enable the extension", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.status) + (c.device ? " with" : " without"));
    EXPECT_EQ(shownExtensionStatus(c.status, c.device), c.shown);
    EXPECT_EQ(showsVideoProgramsSteps(c.status, c.device), c.steps);
  }
}

TEST(VirtualCamTabLook, BackquotedPartsAreCode) {
  using S = std::vector<TextSpan>;
  struct Case {
    const char* text;
    S spans;
  };
  // Neighbouring code spans merge, so "`a``b`" becomes one span "ab". An unmatched backquote stays
  // in plain text, and an empty span or empty text gives no spans.
  const Case cases[] = {
      {"plain", S{{"plain", false}}},
      {"Couldn't find `install.mp4` here.", S{{"Couldn't find ", false}, {"install.mp4", true}, {" here.", false}}},
      {"`a``b`", S{{"ab", true}}},
      {"`a` and `b`", S{{"a", true}, {" and ", false}, {"b", true}}},
      {"one ` alone", S{{"one ` alone", false}}},
      {"``", S{}},
      {"", S{}},
  };
  for (const Case& c : cases) EXPECT_EQ(codeSpans(c.text), c.spans) << c.text;
  // Every backquote in the help text is paired, so no span keeps one.
  for (const TextSpan& s : codeSpans(kInstallVideoMissingHelp)) EXPECT_EQ(s.text.find('`'), std::string::npos);
}

TEST(VirtualCamTabLook, ThePictureFitsInsideItsAreaCentred) {
  struct Case {
    Size picture;
    Rect area, expected;
  };
  // The scale is the smaller of the two side ratios, and the picture is centred. 640×260 in
  // 320×260 scales by 0.5 to 320×130, at y = 20 + (260 − 130) / 2 = 85. 100×100 in 567×230 scales
  // by 2.3 to 230×230, at x = (567 − 230) / 2 = 168.5. A zero or NaN side gives an empty
  // rectangle.
  const Case cases[] = {
      {{640, 260}, {0, 0, 640, 260}, {0, 0, 640, 260}},
      {{640, 260}, {0, 0, 1280, 260}, {320, 0, 640, 260}},     // wider area: bars left and right
      {{640, 260}, {10, 20, 320, 260}, {10, 85, 320, 130}},    // taller area: bars above and below
      {{100, 100}, {0, 0, 567, 230}, {168.5, 0, 230, 230}},
      {{0, 260}, {0, 0, 567, 230}, {0, 0, 0, 0}},
      {{640, 260}, {5, 5, 0, 230}, {5, 5, 0, 0}},
      {{std::nan(""), 1}, {0, 0, 10, 10}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Rect r = aspectFitRect(c.picture, c.area);
    EXPECT_NEAR(r.x, c.expected.x, 1e-9);
    EXPECT_NEAR(r.y, c.expected.y, 1e-9);
    EXPECT_NEAR(r.width, c.expected.width, 1e-9);
    EXPECT_NEAR(r.height, c.expected.height, 1e-9);
  }
}

// Logs every call; checkStatus may install the extension, as a real check can.
class RecordingServices final : public VirtualCamTabServices {
 public:
  // The steps read these flags, and calls records each service call in order.
  bool engaged = false, installed = false, needsEnabled = false;
  // When set, checkStatus turns installed true, which shows whether the steps read the flag again
  // after the check.
  bool checkInstalls = false;
  std::vector<std::string> calls;

  bool hasUserEngaged() const override { return engaged; }
  void setHasUserEngaged(bool e) override {
    engaged = e;
    calls.push_back(e ? "engaged" : "not engaged");
  }
  bool isInstalled() const override { return installed; }
  bool needsCameraExtensionEnabled() const override { return needsEnabled; }
  void checkStatus() override {
    calls.push_back("checkStatus");
    if (checkInstalls) installed = true;
  }
  void requestPermissionAndRefresh() override { calls.push_back("refresh"); }
  void startInstallVideo() override { calls.push_back("startVideo"); }
  void stopInstallVideo() override { calls.push_back("stopVideo"); }
};

TEST(VirtualCamTabSteps, AppearanceStepsInOrder) {
  using V = std::vector<std::string>;
  struct Case {
    bool installed, needsEnabled, checkInstalls;
    V calls;
  };
  // appear always records engagement first, and checks status only when the extension is not
  // installed or needs enabling. It always refreshes, and starts the video only if the extension
  // is still not installed after the check.
  const Case cases[] = {
      {false, false, false, V{"engaged", "checkStatus", "refresh", "startVideo"}},
      // The check finds it installed: the video is not started (read again after the check).
      {false, false, true, V{"engaged", "checkStatus", "refresh"}},
      {true, true, false, V{"engaged", "checkStatus", "refresh"}},
      {true, false, false, V{"engaged", "refresh"}},
  };
  for (const Case& c : cases) {
    RecordingServices s;
    s.installed = c.installed;
    s.needsEnabled = c.needsEnabled;
    s.checkInstalls = c.checkInstalls;
    VirtualCamTabSteps steps(s);
    steps.appear();
    EXPECT_EQ(s.calls, c.calls) << c.installed << c.needsEnabled << c.checkInstalls;
    EXPECT_TRUE(s.engaged);
  }
}

TEST(VirtualCamTabSteps, CheckAgainOnlyAfterEngagingWhileMissingOrWaiting) {
  struct Case {
    bool engaged, installed, needsEnabled, checks;
  };
  // checkAgain calls checkStatus only after the user has engaged, and only while the extension is
  // missing or needs enabling.
  for (const Case& c : {Case{true, false, false, true}, Case{true, true, true, true}, Case{true, true, false, false},
                        Case{false, false, false, false}, Case{false, true, true, false}}) {
    RecordingServices s;
    s.engaged = c.engaged;
    s.installed = c.installed;
    s.needsEnabled = c.needsEnabled;
    VirtualCamTabSteps(s).checkAgain();
    EXPECT_EQ(s.calls, c.checks ? std::vector<std::string>{"checkStatus"} : std::vector<std::string>{})
        << c.engaged << c.installed << c.needsEnabled;
  }
}

TEST(VirtualCamTabSteps, HidingAndBecomingInstalledStopTheVideo) {
  RecordingServices s;
  VirtualCamTabSteps steps(s);
  // Hiding the tab stops the video, and so does becoming installed; installedChanged(false) calls
  // nothing.
  steps.disappear();
  steps.installedChanged(false);
  steps.installedChanged(true);
  EXPECT_EQ(s.calls, (std::vector<std::string>{"stopVideo", "stopVideo"}));
}

}  // namespace
}  // namespace cw::test
