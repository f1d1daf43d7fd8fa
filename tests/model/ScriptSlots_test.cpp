/*
 * Tests the five script slots. Slots are indexed from 0 in the API but stored under keys numbered
 * 1 to 5. Editing a slot only publishes; saving writes the slot and makes it the live script;
 * loading copies the slot's text into the script and returns playback to the top. Out-of-range
 * indices and blank slots are refused.
 */
#include "tests/model/ModelFixture.h"

namespace cw::test {
namespace {

using Slots = ModelFixture;

TEST_F(Slots, StoredSlotsAreReadAtLaunch) {
  prefs->setString("cw.scriptSlot.1", "first");
  prefs->setInteger("cw.scriptSlot.3", 42);  // a number reads as its decimal text
  auto m = make();
  // Slot 3 is index 2; missing slots read as empty text.
  EXPECT_EQ(m->scriptSlots()(), (std::vector<std::string>{"first", "", "42", "", ""}));
}

TEST_F(Slots, BlankSlotsDoNotLoad) {
  auto m = make();
  // Spaces, tabs, a newline, a no-break space and a line separator all count as blank, so the slot
  // does not load.
  m->setSlotText(" \n\t\u00A0\u2028", 1);
  m->togglePlayPause();
  auto tokens = m->transitionToken()();
  EXPECT_FALSE(m->loadSlot(1));
  EXPECT_EQ(m->script()(), kDefaultScript);
  EXPECT_EQ(m->transitionToken()(), tokens);
  // A refused load leaves the running countdown and the script alone.
  EXPECT_TRUE(m->isCountingDown()());
}

TEST_F(Slots, OutOfRangeIndicesAreRefused) {
  auto m = make();
  // Indices below 0 or from 5 up, including the most negative int, are refused by all four calls.
  for (int index : {-1, 5, 1000, std::numeric_limits<int>::min()}) {
    EXPECT_FALSE(m->loadSlot(index));
    m->saveSlot(index);
    m->setSlotText("x", index);
    EXPECT_EQ(m->slotText(index), "");
  }
  EXPECT_EQ(m->scriptSlots()().size(), 5u);
  EXPECT_FALSE(prefs->contains("cw.scriptSlot.0"));
  EXPECT_FALSE(prefs->contains("cw.scriptSlot.6"));
}

// The text is loaded exactly as edited, leading newline included, even though it was never saved.
// Loading cancels the countdown.
TEST_F(Slots, LoadCopiesUnsavedTextUntrimmedAndReturnsToTheTop) {
  prefs->setString("cw.scriptSlot.2", "old");
  auto m = make();
  m->setSlotText("\nSecond slot", 1);
  EXPECT_FALSE(prefs->contains("cw.script"));
  m->togglePlayPause();
  auto resets = m->scrollResetToken()();
  EXPECT_TRUE(m->loadSlot(1));
  EXPECT_EQ(m->script()(), "\nSecond slot");
  EXPECT_EQ(prefs->stringValue("cw.script"), "\nSecond slot");
  EXPECT_EQ(prefs->stringValue("cw.scriptSlot.2"), "old") << "loading does not save";
  EXPECT_EQ(m->scrollResetToken()(), resets + 1);
  EXPECT_TRUE(m->atStart()());
  EXPECT_FALSE(m->isCountingDown()());
}

TEST_F(Slots, SaveStoresAndBecomesTheLiveScriptWithoutRestart) {
  auto m = make();
  m->setStartDelaySeconds(0);
  m->togglePlayPause();
  // Saving an empty slot writes an empty string and leaves playback running.
  m->setSlotText("", 0);
  m->saveSlot(0);
  EXPECT_EQ(prefs->stringValue("cw.scriptSlot.1"), "");
  EXPECT_EQ(m->script()(), "");
  EXPECT_EQ(prefs->stringValue("cw.script"), "");
  EXPECT_TRUE(m->isPlaying()());
  EXPECT_EQ(make()->slotText(0), "") << "a saved empty slot stays empty after a relaunch";
}

TEST_F(Slots, EditingPublishesButWritesNothing) {
  auto m = make();
  // The recorder counts deliveries after it is built, so exactly one edit gives one value.
  Recorder<std::vector<std::string>> seen(m->scriptSlots());
  auto keysBefore = prefs->keys();
  m->setSlotText("draft", 4);
  EXPECT_EQ(seen.values.size(), 1u);
  EXPECT_EQ(m->slotText(4), "draft");
  EXPECT_EQ(prefs->keys(), keysBefore);
}

}  // namespace
}  // namespace cw::test
