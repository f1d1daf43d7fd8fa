// The recording tab over a real recording model with fake devices and access answers: the
// block per access status, the device rows, the frame rate, the folder buttons and the
// last-recording line.
#include "app/settings/qt/RecordingTab.h"

#include <gtest/gtest.h>

#include "app/delegate/SettingsRequests.h"
#include "app/settings/RecordingTabLook.h"
#include "app/settings/qt/ContentView.h"
#include "tests/fakes/ScratchFolder.h"
#include "tests/fakes/qt/SettingsRig.h"

namespace cw::test {
namespace {

// Logs each folder action as a string, in call order. A test can then check which buttons reached
// which action, and whether choose asked to create a folder.
class FolderActionLog final : public RecordingFolderActions {
 public:
  std::vector<std::string> calls;
  void chooseSaveDirectory(bool needsFolderCreation) override {
    calls.push_back(needsFolderCreation ? "choose(create)" : "choose");
  }
  void openSaveDirectory() override { calls.push_back("open"); }
  void resetSaveDirectory() override { calls.push_back("reset"); }
  void revealLastRecording() override { calls.push_back("reveal"); }
};

class RecordingTabTest : public ::testing::Test {
 protected:
  // Drives one access request to its end: the first answer grants or denies. A grant is followed
  // by a second true answer, and the queue is settled after each step so the model's status and
  // the tab catch up.
  void grantOrDeny(bool granted) {
    rig.recordingModel->requestPermissionAndRefresh();
    rig.settle();
    rig.access.answer(granted);
    rig.settle();
    if (granted) {
      rig.access.answer(true);
      rig.settle();
    }
  }
  SettingsRig rig;
  FolderActionLog folder;
};

// Before access is decided, the tab shows the access note together with the sections, and no
// denied banner.
TEST_F(RecordingTabTest, TheBlockFollowsTheAccessStatus) {
  rig.devices.cameras = {{"usb-1", "Desk Cam"}};
  rig.devices.microphones = {{"alsa_input.usb", "USB Mic"}};
  RecordingTab tab(*rig.recordingModel, folder, rig.main);
  ASSERT_NE(tab.accessNote(), nullptr) << "unknown: the note";
  EXPECT_EQ(tab.accessNote()->text(), kRecordingAccessNote);
  EXPECT_NE(tab.sections(), nullptr) << "and the sections";
  EXPECT_EQ(tab.deniedBanner(), nullptr);

  // After a grant, the note goes away and the device rows fill from the fake devices, with "Desk
  // Cam" first in the camera picker.
  grantOrDeny(true);
  EXPECT_EQ(tab.accessNote(), nullptr) << "granted: no note";
  ASSERT_NE(tab.sections(), nullptr);
  ASSERT_NE(tab.cameraPicker(), nullptr);
  EXPECT_EQ(tab.cameraPicker()->picker().itemText(0), "Desk Cam");
  ASSERT_NE(tab.microphonePicker(), nullptr);
}

// A denial leaves only the banner: no sections, no note and, with them, no quality picker.
TEST_F(RecordingTabTest, DeniedShowsTheBannerAlone) {
  RecordingTab tab(*rig.recordingModel, folder, rig.main);
  grantOrDeny(false);
  EXPECT_NE(tab.deniedBanner(), nullptr);
  EXPECT_EQ(tab.sections(), nullptr);
  EXPECT_EQ(tab.accessNote(), nullptr);
  EXPECT_EQ(tab.qualityPicker(), nullptr);
}

// When the only camera has the id cw-virtual, the camera row is left out. The microphone row still
// lists its single microphone.
TEST_F(RecordingTabTest, OnlyOurOwnCameraLeavesOutTheCameraRowNotTheMicrophone) {
  rig.devices.cameras = {{"cw-virtual", "cuewright Camera"}};
  rig.devices.microphones = {{"alsa_input.usb", "USB Mic"}};
  RecordingTab tab(*rig.recordingModel, folder, rig.main);
  grantOrDeny(true);
  EXPECT_EQ(tab.cameraPicker(), nullptr);
  ASSERT_NE(tab.microphonePicker(), nullptr);
  EXPECT_EQ(tab.microphonePicker()->picker().count(), 1);
}

// The quality and frame-rate rows exist without any access answer. Activating the third rate
// stores 60 in the model and keeps the menu on that index.
TEST_F(RecordingTabTest, QualityAndTheFrameRateRow) {
  RecordingTab tab(*rig.recordingModel, folder, rig.main);
  ASSERT_NE(tab.qualityPicker(), nullptr);
  EXPECT_EQ(tab.qualityPicker()->picker().count(), 4);
  EXPECT_EQ(tab.qualityPicker()->picker().itemText(0), QString::fromUtf8("4K (3840\u00d72160)"));
  ASSERT_NE(tab.frameRatePicker(), nullptr);
  QComboBox& rates = tab.frameRatePicker()->picker();
  ASSERT_EQ(rates.count(), 3);
  EXPECT_EQ(rates.itemText(0), "24 fps");
  EXPECT_EQ(rates.itemText(2), "60 fps");
  rates.activated(2);
  EXPECT_EQ(rig.recordingModel->targetFPS()(), 60.0);
  EXPECT_EQ(rates.currentIndex(), 2);
}

// The tab only forwards to the folder actions, and choose passes false for folder creation. With
// no recording yet, the line reads "None yet", the reveal button is hidden, and the folder text is
// the model's display form of the save folder.
TEST_F(RecordingTabTest, TheFolderButtonsAndTheLastRecordingLine) {
  RecordingTab tab(*rig.recordingModel, folder, rig.main);
  ASSERT_NE(tab.chooseButton(), nullptr);
  EXPECT_EQ(tab.chooseButton()->text(), QString::fromUtf8(kChooseFolderTitle));
  tab.chooseButton()->click();
  tab.openButton()->click();
  tab.resetButton()->click();
  EXPECT_EQ(folder.calls, (std::vector<std::string>{"choose", "open", "reset"})) << "the panel never asks to create";
  EXPECT_EQ(tab.lastRecordingText()->text(), "None yet");
  EXPECT_TRUE(tab.showRecordingButton()->isHidden());
  EXPECT_EQ(tab.folderText()->text().toStdString(), rig.recordingModel->saveDirectoryDisplay()());
}

// The window's own recording tab: its buttons reach the recording model's save folder.
TEST(RecordingTabInTheWindow, TheFolderButtonsReachTheRecordingModel) {
  SettingsRig rig;
  ScratchFolder scratch("cw-rec-tab");
  // The content view builds its tabs from the rig's services. Posting the navigation notification
  // with "Recording" makes that tab current, and it must be a RecordingTab for the rest of the
  // test.
  ContentView view(rig.services());
  rig.notifications.post(kNavigateToTabNotification, std::string("Recording"));
  auto* tab = dynamic_cast<RecordingTab*>(view.currentTab());
  ASSERT_NE(tab, nullptr);

  // The fake chooser answers with the scratch folder. It must be asked exactly once, with false
  // for creation, and the model's save folder becomes that path.
  rig.folder.choice = scratch.path();
  tab->chooseButton()->click();
  EXPECT_EQ(rig.folder.chooserAsks, std::vector<bool>{false}) << "at the current folder, never asking to create one";
  EXPECT_EQ(rig.recordingModel->saveDirectoryURL()(), scratch.path());
  QCoreApplication::processEvents();  // the window's tabs redraw on the application's main queue
  EXPECT_EQ(tab->folderText()->text().toStdString(), scratch.path().string());

  // Open hands the current folder to the fake, and reset puts back the fake's default folder.
  // Reveal reaches the fake exactly once even though no recording was made in this test.
  tab->openButton()->click();
  EXPECT_EQ(rig.folder.opened, std::vector<std::filesystem::path>{scratch.path()});
  tab->resetButton()->click();
  EXPECT_EQ(rig.recordingModel->saveDirectoryURL()(), rig.folder.defaultFolder);
  tab->showRecordingButton()->click();
  EXPECT_EQ(rig.folder.revealed.size(), 1u);
}

// A 160-pixel label gets a path far longer than it can show. The shown text keeps the start and
// the end with an ellipsis between them and still fits the width in the label's font.
TEST(MiddleElidedLabel, ALongPathKeepsItsEndsOnOneLine) {
  qtApp();
  MiddleElidedLabel label;
  label.resize(160, 20);
  const QString path = "~/Videos/" + QString(40, 'a') + "/takes/final";
  label.setText(path);
  const QString shown = label.shownText();
  EXPECT_TRUE(shown.startsWith("~/V")) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith("final")) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
  EXPECT_LE(QFontMetrics(label.font()).horizontalAdvance(shown), 160);
}

}  // namespace
}  // namespace cw::test
