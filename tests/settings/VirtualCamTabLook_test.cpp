// The virtual camera tab's content for the extension's state, and its appearance and
// "Check again" steps in order.
#include "app/settings/VirtualCamTabLook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cw::test {
namespace {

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
  EXPECT_TRUE(showsSourceCamera(C::uninstallSteps));
  EXPECT_TRUE(showsSourceCamera(C::reinstallAndUninstall));
  EXPECT_FALSE(showsSourceCamera(C::install));
}

// Logs every call; checkStatus may install the extension, as a real check can.
class RecordingServices final : public VirtualCamTabServices {
 public:
  bool engaged = false, installed = false, needsEnabled = false;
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
  steps.disappear();
  steps.installedChanged(false);
  steps.installedChanged(true);
  EXPECT_EQ(s.calls, (std::vector<std::string>{"stopVideo", "stopVideo"}));
}

}  // namespace
}  // namespace cw::test
