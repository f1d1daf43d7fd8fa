// The Panel tab on fake screens: rows that follow the housing, notch mode, the eyeline and
// camera access; the display menu across hot-plug; the sliders' texts and writes.
#include "app/settings/qt/PanelTab.h"

#include <gtest/gtest.h>

#include "tests/fakes/qt/SettingsRig.h"

namespace cw::test {
namespace {

// The rows are worked out again from the current screens and model on each call, so every check
// after a setScreens call or a model setter reads the new state. A plain screen has no housing, so
// the notch row is absent, while click-through stays shown even though notch mode is on.
TEST(PanelTabView, RowsFollowTheHousingNotchModeEyelineAndAccess) {
  SettingsRig rig;
  rig.screens.setScreens({FakeScreenProvider::plain(1440, 900, 1)});
  rig.model->setNotchMode(true);
  PanelTab tab(*rig.model, *rig.recordingModel);
  EXPECT_FALSE(tab.rows().enableNotch) << "no housing";
  EXPECT_TRUE(tab.rows().clickThrough) << "shown without a housing even in notch mode";
  EXPECT_FALSE(tab.rows().eyelineSliders);

  // The screen is swapped for one with a housing. That makes the notch row appear and, with notch
  // mode on, hides click-through until notch mode is switched off.
  rig.screens.setScreens({FakeScreenProvider::withHousing(1512, 982, 200, 32, 1)});
  EXPECT_TRUE(tab.rows().enableNotch);
  EXPECT_FALSE(tab.rows().clickThrough);
  rig.model->setNotchMode(false);
  EXPECT_TRUE(tab.rows().clickThrough);
  EXPECT_FALSE(tab.notchSwitch().isChecked());

  // Switching the eyeline on shows its sliders and, as asserted, sets the fade opacity to 100%.
  // The camera-denied row stays off because no access request has been made yet.
  rig.model->setEyelineEnabled(true);
  EXPECT_TRUE(tab.rows().eyelineSliders);
  EXPECT_FALSE(tab.rows().cameraDenied) << "access not asked yet";
  EXPECT_EQ(tab.slider("Fade Opacity").valueText(), "100%") << "switching the eyeline on raises the fade";
  EXPECT_EQ(tab.slider("Fade Size").valueText(), "70%");
  EXPECT_EQ(tab.slider("Script Fade").valueText(), "65%");
  // The note says capture hiding is unsupported here, yet clicking the toggle still writes true to
  // the model.
  EXPECT_EQ(tab.hideFromCaptureNote().text(), "Not supported on this system.");
  EXPECT_FALSE(tab.hideFromCaptureNote().isHidden());
  tab.hideFromCaptureRow().toggle().click();
  EXPECT_TRUE(rig.model->hideFromCapture()()) << "kept and stored all the same";
}

// The default rig has one screen, so the menu holds the Auto entry and one display entry, with
// Auto current.
TEST(PanelTabView, TheDisplayMenuFollowsHotPlug) {
  SettingsRig rig;
  PanelTab tab(*rig.model, *rig.recordingModel);
  ASSERT_EQ(tab.displayMenu().count(), 2);
  EXPECT_EQ(tab.displayMenu().itemText(0), "Auto (Main Display)");
  EXPECT_EQ(tab.displayMenu().currentIndex(), 0);
  // A second screen is placed to the right of the first at x 1440 and listed under its localized
  // name as the third entry. Activating that entry stores its display id, 2.
  ScreenInfo second = FakeScreenProvider::plain(1920, 1080, 2);
  second.frame.x = 1440;
  second.localizedName = "Maker Model";
  rig.screens.setScreens({rig.screens.screenList[0], second});
  ASSERT_EQ(tab.displayMenu().count(), 3);
  EXPECT_EQ(tab.displayMenu().itemText(2), "Maker Model");
  tab.displayMenu().activated(2);
  EXPECT_EQ(rig.model->selectedDisplayID()(), 2u);
  EXPECT_EQ(tab.displayMenu().currentIndex(), 2);
  // Unplugging the chosen screen leaves the stored id matching no entry, so the menu shows no
  // current item (-1) rather than falling back to Auto.
  rig.screens.setScreens({rig.screens.screenList[0]});
  EXPECT_EQ(tab.displayMenu().count(), 2);
  EXPECT_EQ(tab.displayMenu().currentIndex(), -1) << "a display that is gone leaves no selection";
}

// On the 1512 by 982 screen with a housing, the width slider's minimum stores the housing width
// plus 34 and reads 0%, and its maximum stores 0.65 × 1512 and reads 90%. The height slider runs
// from 80 to 0.95 × 982, which reads 95%.
TEST(PanelTabView, WidthAndHeightSlidersWriteTheirEnds) {
  SettingsRig rig;
  rig.screens.setScreens({FakeScreenProvider::withHousing(1512, 982, 200, 32, 1)});
  PanelTab tab(*rig.model, *rig.recordingModel);
  const double housing = rig.model->notchGeometry().width;
  CompactSliderRow& width = tab.slider("Width");
  width.slider().setValue(width.slider().minimum());
  EXPECT_DOUBLE_EQ(rig.model->notchPanelWidth()(), housing + 34);
  EXPECT_EQ(width.valueText(), "0%");
  width.slider().setValue(width.slider().maximum());
  EXPECT_DOUBLE_EQ(rig.model->notchPanelWidth()(), 0.65 * 1512);
  EXPECT_EQ(width.valueText(), "90%");
  CompactSliderRow& height = tab.slider("Height");
  height.slider().setValue(height.slider().minimum());
  EXPECT_DOUBLE_EQ(rig.model->notchPanelHeight()(), 80);
  height.slider().setValue(height.slider().maximum());
  EXPECT_DOUBLE_EQ(rig.model->notchPanelHeight()(), 0.95 * 982);
  EXPECT_EQ(height.valueText(), "95%");
}

// The camera-denied row needs both the eyeline on and a denied status. An access status that is
// still unknown keeps it off.
TEST(PanelTabView, TheCameraWarningOnlyWhileTheEyelineIsOnAndAccessDenied) {
  SettingsRig rig;
  PanelTab tab(*rig.model, *rig.recordingModel);
  rig.model->setEyelineEnabled(true);
  EXPECT_FALSE(tab.rows().cameraDenied) << "unknown";
  // The access fake is answered with a denial, settling after each answer, until it has no
  // question left. A last settle then delivers the denied status to the model and the tab.
  rig.recordingModel->requestPermissionAndRefresh();
  while (rig.access.answer(false)) rig.settle();
  rig.settle();
  ASSERT_EQ(rig.recordingModel->permissionStatus()(), RecordingModel::PermissionStatus::denied);
  EXPECT_TRUE(tab.rows().cameraDenied);
  EXPECT_FALSE(tab.cameraWarning().isHidden());
  // Switching the eyeline off hides the denied row even though access stays denied.
  rig.model->setEyelineEnabled(false);
  EXPECT_FALSE(tab.rows().cameraDenied);
}

// Script Fade runs inverted: the slider's minimum stores 0.95 and reads 0%, and its maximum stores
// 0.1 and reads 100%.
TEST(PanelTabView, ScriptFadeAtItsEndsStoresTheEndsAndReadsWholePercents) {
  SettingsRig rig;
  PanelTab tab(*rig.model, *rig.recordingModel);
  CompactSliderRow& fade = tab.slider("Script Fade");
  fade.slider().setValue(fade.slider().minimum());
  EXPECT_EQ(rig.model->bottomFadeStart()(), 0.95);
  EXPECT_EQ(fade.valueText(), "0%");
  fade.slider().setValue(fade.slider().maximum());
  EXPECT_EQ(rig.model->bottomFadeStart()(), 0.1);
  EXPECT_EQ(fade.valueText(), "100%");
  // A value a hair above 0.95 must still read 0% and put the handle exactly at the minimum. The
  // text and handle therefore round to whole percents instead of showing a fraction or falling
  // below the end.
  rig.model->setBottomFadeStart(0.9500000000000001);  // as older builds stored it
  EXPECT_EQ(fade.valueText(), "0%");
  EXPECT_EQ(fade.slider().value(), fade.slider().minimum());
}


}  // namespace
}  // namespace cw::test
