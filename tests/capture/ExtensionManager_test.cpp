/*
 * Checks ExtensionManager against a fake probe. A new manager reports "Not Installed" without
 * probing. Each checkStatus probes once and publishes status, isInstalled and
 * needsCameraExtensionEnabled in that order, even when a value is unchanged. needsApproval and
 * hasUserEngaged are left alone.
 */
#include "app/capture/ExtensionManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/capture/detail/CaptureFakes.h"

namespace cw::test {
namespace {

TEST(ExtensionManager, StartsNotInstalledWithoutAskingTheSystem) {
  FakeExtensionProbe probe;
  ExtensionManager m(probe);
  EXPECT_EQ(m.extensionStatus()(), "Not Installed");
  EXPECT_FALSE(m.isInstalled()());
  EXPECT_FALSE(m.needsApproval()());
  EXPECT_FALSE(m.needsCameraExtensionEnabled()());
  EXPECT_FALSE(m.hasUserEngaged);
  EXPECT_EQ(probe.probes, 0);
  EXPECT_STREQ(ExtensionManager::kExtensionIdentifier, "com.orbelfin.cuewright.CameraExtension");
}

TEST(ExtensionManager, CheckStatusPublishesWhatTheProbeFinds) {
  // Each case gives a status text, then isInstalled, then needsCameraExtensionEnabled.
  const CameraExtensionState cases[] = {
      {"Active", true, false},
      {"Enable in System Settings", false, true},
      {"Restart video apps to use", true, false},
      {"Not Installed", false, false},
  };
  for (const auto& state : cases) {
    SCOPED_TRACE(state.status);
    FakeExtensionProbe probe;
    probe.state = state;
    ExtensionManager m(probe);
    // Set beforehand so the check can show the manager leaves it true.
    m.hasUserEngaged = true;
    std::vector<std::string> order;
    CancellableBag bag;
    // The three subscribers write into one list, so its order is the order of publication.
    m.extensionStatus().changes().sink([&](const std::string& s) { order.push_back("status:" + s); }).store(bag);
    m.isInstalled().changes().sink([&](bool) { order.push_back("isInstalled"); }).store(bag);
    m.needsCameraExtensionEnabled().changes().sink([&](bool) { order.push_back("needsEnabled"); }).store(bag);
    m.checkStatus();
    EXPECT_EQ(probe.probes, 1);
    EXPECT_EQ((CameraExtensionState{m.extensionStatus()(), m.isInstalled()(), m.needsCameraExtensionEnabled()()}),
              state);
    EXPECT_EQ(order, (std::vector<std::string>{"status:" + state.status, "isInstalled", "needsEnabled"}))
        << "every check publishes all three, equal values too";
    EXPECT_FALSE(m.needsApproval()()) << "a check never touches the approval flag";
    EXPECT_TRUE(m.hasUserEngaged) << "the manager never writes it";
  }
}

}  // namespace
}  // namespace cw::test
