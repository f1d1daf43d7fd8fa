/*
 * Tests `resetToDefaults`. Appearance, timing, mode, playPause shortcut and panel settings return
 * to their defaults and are written to the store. The script, slots, capture hiding, the
 * virtual-camera shortcut, MIDI bindings and running playback stay as they are. The default notch
 * panel size comes from the main display when one exists.
 */
#include "tests/model/ModelFixture.h"

namespace cw::test {
namespace {

using Reset = ModelFixture;

TEST_F(Reset, RestoresSettingsAndKeepsContent) {
  useNotchedLaptop();
  prefs->setStringArray("cw.recentFonts", {"Menlo", "Helvetica Neue", "Georgia"});
  auto m = make();
  // Setting Georgia turns `{Menlo, Helvetica Neue, Georgia}` into `{Georgia, Menlo, Helvetica
  // Neue}`. The reset then moves the default Helvetica Neue to the front, giving the order checked
  // below.
  m->setSpeed(80);
  m->setFontName("Georgia");
  m->setSidePadding(100);
  m->setTextColor({1, 0, 0, 1});
  m->setEyelineEnabled(true);
  m->setClickThrough(true);
  m->setHideFromCapture(true);
  m->setScrollMode(ScrollMode::speechTracked);
  m->setVadSensitivity(10);
  m->setShortcut(CueAction::playPause, {3, 0});
  m->setShortcut(CueAction::virtualCamera, {8, 0x100000});
  m->setMidiBinding(CueAction::restart, 44);
  m->setScript("live script");
  m->setSlotText("unsaved", 2);
  m->setStartDelaySeconds(0);
  // With delay 0 this starts playing at once, so the check below sees real playback survive the
  // reset.
  m->togglePlayPause();

  m->resetToDefaults();

  EXPECT_EQ(m->speed()(), 20);
  EXPECT_EQ(m->fontName()(), "Helvetica Neue");
  EXPECT_EQ(m->recentFontNames()(), (std::vector<std::string>{"Helvetica Neue", "Georgia", "Menlo"}));
  EXPECT_EQ(prefs->stringArrayValue("cw.recentFonts"), m->recentFontNames()());
  EXPECT_EQ(m->sidePadding()(), 45);
  EXPECT_EQ(m->textColor()(), RGBAColor::white());
  EXPECT_EQ(*prefs->object("cw.textColor"), PrefValue(PrefValue::Array{1.0, 1.0, 1.0, 1.0}));
  EXPECT_EQ(*prefs->object("cw.panelColor"), PrefValue(PrefValue::Array{0.0, 0.0, 0.0, 1.0}));
  EXPECT_FALSE(m->eyelineEnabled()());
  EXPECT_EQ(m->topFadeOpacity()(), 0.0) << "the eyeline step follows the fade step";
  EXPECT_EQ(storedDouble("cw.topFadeOpacity"), 0.0);
  EXPECT_FALSE(m->clickThrough()());
  EXPECT_EQ(m->startDelaySeconds()(), 2.0);
  EXPECT_EQ(m->scrollMode()(), ScrollMode::manual);
  EXPECT_EQ(prefs->stringValue("cw.scrollMode"), "manual");
  EXPECT_EQ(m->vadSensitivity()(), 75);
  // The playPause shortcut reverts here, while the virtual-camera shortcut set above is checked as
  // unchanged.
  EXPECT_EQ(m->shortcutPlayPause()(), defaultShortcut(CueAction::playPause));
  EXPECT_EQ(prefs->integerValue("cw.shortcut.forward"), 124);

  // Unchanged.
  EXPECT_TRUE(m->hideFromCapture()());
  EXPECT_EQ(m->shortcutVirtualCamera()(), (CueWrightShortcut{8, 0x100000}));
  EXPECT_EQ(m->midiRestart()(), 44);
  EXPECT_EQ(m->script()(), "live script");
  EXPECT_EQ(m->slotText(2), "unsaved");
  EXPECT_TRUE(m->isPlaying()()) << "a running playback is not stopped";
}

// Reset re-detects notch mode, so the stored false is overridden.
TEST_F(Reset, PanelFromTheNotchedMainDisplay) {
  useNotchedLaptop();  // 1512 x 982 with a housing
  prefs->setBool("cw.notchAutoDetectApplied", true);
  prefs->setBool("cw.notchMode", false);
  auto m = make();
  m->setNotchPanelWidth(900);
  m->resetToDefaults();
  EXPECT_TRUE(m->notchMode()());
  // 378 is a quarter of the 1512-point width.
  EXPECT_EQ(m->notchPanelWidth()(), 378);
  // 0.95 × 982 = 932.9; minus 80 = 852.9; × 8 / 95 ≈ 71.82; plus 80 ≈ 151.82.
  EXPECT_NEAR(m->notchPanelHeight()(), (0.95 * 982 - 80) * 8 / 95 + 80, 1e-9);
  EXPECT_NEAR(m->notchPanelHeight()(), 151.8, 0.05);
  EXPECT_EQ(m->selectedDisplayID()(), 0u);
  for (const char* key : {"cw.notchMode", "cw.notchPanelWidth", "cw.notchPanelHeight", "cw.selectedDisplayID"})
    EXPECT_TRUE(prefs->contains(key)) << key;
}

TEST_F(Reset, ValuesAreStoredForTheNextLaunch) {
  usePlainDisplay(1600, 1000);
  auto m = make();
  m->resetToDefaults();
  auto next = make();
  EXPECT_EQ(next->topFadeOpacity()(), 0.0);
  EXPECT_EQ(next->recentFontNames()(), std::vector<std::string>{"Helvetica Neue"});
  // 400 is a quarter of the 1600-point display width.
  EXPECT_EQ(next->notchPanelWidth()(), 400);
}

// With no display, reset leaves the panel width alone and notch mode off.
TEST_F(Reset, WithoutAScreenThePanelKeepsItsSize) {
  auto m = make();
  m->setNotchPanelWidth(640);
  m->resetToDefaults();
  EXPECT_EQ(m->notchPanelWidth()(), 640);
  EXPECT_FALSE(m->notchMode()());
}

}  // namespace
}  // namespace cw::test
