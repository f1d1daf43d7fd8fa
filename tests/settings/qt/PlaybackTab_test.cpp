// The Playback tab: cards, the blank script, the click rule, the microphone menu, the status
// colour and the level meter.
#include "app/settings/qt/PlaybackTab.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/fakes/qt/SettingsRig.h"
#include "tests/fakes/qt/ShellRig.h"

namespace cw::test {
namespace {

// Only the card of the current mode is selected and expanded. The voice-activated card shows its
// badge, while the manual card has a badge that stays hidden.
TEST(PlaybackTabView, CardsExpandWithTheModeAndTheSpeechCardNeedsAScript) {
  SettingsRig rig;
  rig.model->setScrollMode(ScrollMode::manual);
  PlaybackTab tab(*rig.model, *rig.recordingModel);
  EXPECT_TRUE(tab.card(ScrollMode::manual).isSelected());
  EXPECT_FALSE(tab.card(ScrollMode::manual).content().isHidden());
  EXPECT_TRUE(tab.card(ScrollMode::voiceActivated).content().isHidden());
  ASSERT_NE(tab.card(ScrollMode::voiceActivated).header().badge(), nullptr);
  EXPECT_FALSE(tab.card(ScrollMode::voiceActivated).header().badge()->isHidden());
  EXPECT_TRUE(tab.card(ScrollMode::manual).header().badge()->isHidden());

  // Clicking a card header writes that mode to the model and expands the card.
  tab.card(ScrollMode::speechTracked).header().click();
  EXPECT_EQ(rig.model->scrollMode()(), ScrollMode::speechTracked);
  EXPECT_FALSE(tab.card(ScrollMode::speechTracked).content().isHidden());

  // A script of only white space counts as blank. The selected speech card keeps full opacity and
  // its subtitle asks for a script. Once another card is chosen, it draws at 0.55 and ignores
  // clicks on its header.
  rig.model->setScript(" \n\t ");
  PlaybackModeCard& speech = tab.card(ScrollMode::speechTracked);
  EXPECT_TRUE(speech.isSelected()) << "stays chosen while blank";
  EXPECT_DOUBLE_EQ(speech.drawnOpacity(), 1.0);
  EXPECT_EQ(speech.header().subtitle().text(), "Load a script to use this mode.");
  tab.card(ScrollMode::manual).header().click();
  EXPECT_DOUBLE_EQ(speech.drawnOpacity(), 0.55);
  speech.header().click();
  EXPECT_EQ(rig.model->scrollMode()(), ScrollMode::manual) << "a disabled card cannot be chosen";
  // With text back, the subtitle returns to the mode's description and the card can be chosen
  // again.
  rig.model->setScript("Text again");
  EXPECT_EQ(speech.header().subtitle().text(),
            "Follows your position in the script using on-device speech recognition.");
  speech.header().click();
  EXPECT_EQ(rig.model->scrollMode()(), ScrollMode::speechTracked);
}

// Playback starts only after the start delay, so the main queue is advanced one second past it
// before the check. A click on the card that is already chosen must leave playback running.
TEST(PlaybackTabView, ClickingTheChosenCardDoesNotStopPlayback) {
  SettingsRig rig;
  rig.model->setScrollMode(ScrollMode::manual);
  PlaybackTab tab(*rig.model, *rig.recordingModel);
  rig.model->togglePlayPause();
  rig.main.advance(secs(rig.model->startDelaySeconds()() + 1));
  ASSERT_TRUE(rig.model->isPlaying()());
  tab.card(ScrollMode::manual).header().click();
  EXPECT_TRUE(rig.model->isPlaying()());
}

// With no microphones there is no menu. After refreshDevices finds two and the queue settles, the
// row is reachable through the speech-tracked mode.
TEST(PlaybackTabView, MicrophonesStatusAndLevel) {
  SettingsRig rig;
  PlaybackTab tab(*rig.model, *rig.recordingModel);
  EXPECT_EQ(tab.microphoneRow(ScrollMode::voiceActivated), nullptr) << "no microphone, no menu";
  rig.devices.microphones = {{"mic-a", "Desk Mic"}, {"mic-b", "Headset"}};
  rig.recordingModel->refreshDevices();
  rig.settle();
  PickerRow* menu = tab.microphoneRow(ScrollMode::speechTracked);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->picker().count(), 2);
  EXPECT_EQ(menu->picker().itemText(1), "Headset");
  // Activating index 1 stores that entry's id, "mic-b", not its label.
  menu->picker().activated(1);
  EXPECT_EQ(rig.recordingModel->selectedMicID()(), "mic-b");

  // The status text is shown as given, and the dot's colour is chosen from it: one colour for the
  // tracking text and another for the error text.
  rig.model->setSpeechTrackingStatus("Tracking position");
  EXPECT_EQ(tab.statusText().text(), "Tracking position");
  EXPECT_EQ(tab.statusDot().color(), QColor(52, 199, 89));
  rig.model->setSpeechTrackingStatus("Recognition error");
  EXPECT_EQ(tab.statusDot().color(), QColor(255, 59, 48));

  // The meter and its strip are given a width of 300 so the capsule width can be measured. The
  // idle state gives a width of 0, and an RMS of 0.01 while listening gives about 90. A NaN RMS
  // gives 4 rather than a NaN width.
  VADLevelMeter& meter = tab.meter(ScrollMode::voiceActivated);
  meter.resize(300, meter.sizeHint().height());
  meter.strip().resize(300, 6);
  EXPECT_EQ(meter.state().text(), "idle");
  EXPECT_EQ(meter.strip().capsuleWidth(), 0);
  rig.model->setVadIsListening(true);
  rig.model->setVadCurrentRMS(0.01f);
  EXPECT_EQ(meter.state().text(), "listening");
  EXPECT_NEAR(meter.strip().capsuleWidth(), 90, 1e-3);
  rig.model->setVadCurrentRMS(std::nanf(""));
  EXPECT_EQ(meter.strip().capsuleWidth(), 4);
}

}  // namespace
}  // namespace cw::test
