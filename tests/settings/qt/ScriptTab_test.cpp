// The script tab's widgets: slot buttons, placeholder, help texts, load and save.
#include "app/settings/qt/ScriptTab.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "tests/fakes/qt/SettingsRig.h"
#include "tests/foundation/detail/TempDir.h"

namespace cw::test {
namespace {

// Five slots, where both "" and a slot of only white space count as empty. Each button is numbered
// from 1 and takes its tool tip from slotButtonHelp with that emptiness, and slot 1 starts
// selected with its text showing, so no placeholder.
TEST(ScriptTab, SlotButtonsShowTheSelectionAndWhichSlotsHoldText) {
  SettingsRig rig;
  rig.model->setScriptSlots({"first", "", " \n ", "fourth", ""});
  ScriptTab tab(*rig.model, rig.picker);
  EXPECT_TRUE(tab.slotButton(0).isSelected());
  const bool empty[] = {false, true, true, false, true};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(tab.slotButton(i).isEmpty(), empty[i]) << i;
    EXPECT_EQ(tab.slotButton(i).text(), QString::number(i + 1));
    EXPECT_EQ(tab.slotButton(i).toolTip().toStdString(), slotButtonHelp(i, empty[i]));
  }
  EXPECT_EQ(tab.saveButton().toolTip(), "Save slot 1");
  EXPECT_EQ(tab.loadButton().toolTip(), "Load from file");
  EXPECT_EQ(tab.saveButton().text(), "Save Slot");
  EXPECT_TRUE(tab.placeholder().isHidden());

  // Choosing index 2 moves the selection and renumbers the save tool tip to slot 3. The
  // placeholder then shows over the white space and lets mouse events through to the editor under
  // it.
  tab.slotButton(2).click();
  EXPECT_TRUE(tab.slotButton(2).isSelected());
  EXPECT_FALSE(tab.slotButton(0).isSelected());
  EXPECT_EQ(tab.saveButton().toolTip(), "Save slot 3");
  EXPECT_FALSE(tab.placeholder().isHidden()) << "a blank slot counts as empty";
  EXPECT_EQ(tab.placeholder().text(), QString::fromUtf8("Slot 3 is empty — type or load a script"));
  EXPECT_EQ(tab.editor().text(), " \n ") << "the white space is there under the placeholder";
  EXPECT_TRUE(tab.placeholder().testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(ScriptTab, TheEditorFollowsTheSlotAndTypingFillsIt) {
  SettingsRig rig;
  rig.model->setScriptSlots({"one", "two", "", "", ""});
  ScriptTab tab(*rig.model, rig.picker);
  // The tab is shown so the editor can take the focus that the key clicks need.
  tab.show();
  EXPECT_EQ(tab.editor().text(), "one");
  tab.slotButton(1).click();
  EXPECT_EQ(tab.editor().text(), "two");
  tab.slotButton(4).click();
  EXPECT_FALSE(tab.placeholder().isHidden());
  tab.editor().setFocus();
  // Typing updates the model's slot at once and clears the placeholder and the empty mark, but
  // stores nothing in the preferences. Only Save writes the key for slot index 4, which ends in 5,
  // and makes that text the current script.
  QTest::keyClicks(&tab.editor(), "new");
  EXPECT_EQ(rig.model->slotText(4), "new");
  EXPECT_TRUE(tab.placeholder().isHidden());
  EXPECT_FALSE(tab.slotButton(4).isEmpty());
  EXPECT_EQ(rig.model->slotText(1), "two");
  EXPECT_FALSE(rig.prefs->stringValue("cw.scriptSlot.5").has_value()) << "typing stores nothing";
  tab.saveButton().click();
  EXPECT_EQ(rig.prefs->stringValue("cw.scriptSlot.5"), "new");
  EXPECT_EQ(rig.model->script()(), "new");
  tab.hide();
}

TEST(ScriptTab, LoadingAFileFillsTheSelectedSlotAndTheEditor) {
  SettingsRig rig;
  TempDir dir;
  const auto file = dir.path() / "talk.rtf";
  // An RTF file whose plain text is "Loaded" followed by the line break from \par.
  std::ofstream(file, std::ios::binary) << "{\\rtf1 Loaded\\par}";
  ScriptTab tab(*rig.model, rig.picker);
  tab.slotButton(3).click();
  // The first click opens the picker state. A second click while it is open must not ask for
  // another dialog, so the fake picker holds exactly one request.
  tab.loadButton().click();
  EXPECT_TRUE(tab.state().showFilePicker()());
  tab.loadButton().click();
  EXPECT_EQ(rig.picker.pending(), 1u) << "one dialog at a time";
  // Answering with the file fills slot index 3 and the editor with the file's plain text, and
  // marks the slot as not empty.
  ASSERT_TRUE(rig.picker.answer(file));
  EXPECT_EQ(rig.model->slotText(3), "Loaded\n");
  EXPECT_EQ(tab.editor().text(), "Loaded\n");
  EXPECT_FALSE(tab.slotButton(3).isEmpty());
}

}  // namespace
}  // namespace cw::test
