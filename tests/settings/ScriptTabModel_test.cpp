// The script tab's state and rules: slot choice, import into the selected slot only, saving,
// the texts of the slot buttons and the placeholder.
#include "app/settings/ScriptTabModel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/fakes/FakeScriptFilePicker.h"
#include "tests/fakes/ModelRig.h"
#include "tests/foundation/detail/TempDir.h"

namespace cw::test {
namespace {

// Adds a fake file picker and a temporary folder to the model rig. file() writes the bytes in
// binary mode so that line endings such as \r\n reach the import unchanged, and slots() reads the
// model's current slot texts.
struct ScriptTabRig : ModelRig {
  FakeScriptFilePicker picker;
  TempDir dir;
  std::filesystem::path file(const std::string& name, const std::string& bytes) {
    const auto path = dir.path() / name;
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::vector<std::string> slots() const { return model->scriptSlots()(); }
};

// Slot indices are zero-based while the texts are one-based, so index 0 reads as slot 1.
// isSlotEmpty treats all whitespace as blank, including the non-breaking space and the line
// separator, but any visible character makes the slot non-empty.
TEST(ScriptTabTexts, SlotHelpPlaceholderAndSave) {
  EXPECT_EQ(slotButtonHelp(0, true), "Script slot 1");
  EXPECT_EQ(slotButtonHelp(2, false), "Script slot 3 (has text)");
  EXPECT_EQ(emptySlotPlaceholder(4), "Slot 5 is empty — type or load a script");
  EXPECT_EQ(saveSlotHelp(3), "Save slot 4");
  EXPECT_STREQ(kScriptTabSubtitle, "Press 1–5 to load a slot into the teleprompter.");
  for (const char* blank : {"", " ", "\n\n", " \t\r\n", "\u00A0\u2028"}) EXPECT_TRUE(isSlotEmpty(blank)) << blank;
  for (const char* text : {"a", "  a  ", "\n.\n"}) EXPECT_FALSE(isSlotEmpty(text)) << text;
}

// Only indices 0 through 4 are accepted. An out-of-range index, negative or too large, leaves the
// selection where it was rather than being clamped.
TEST(ScriptTabModel, StartsOnSlotOneWithNoDialogAndRefusesOtherIndices) {
  ScriptTabRig rig;
  ScriptTabModel tab(*rig.model, rig.picker);
  EXPECT_EQ(tab.selectedSlot()(), 0);
  EXPECT_FALSE(tab.showFilePicker()());
  for (int bad : {-1, 5, 99}) {
    tab.selectSlot(bad);
    EXPECT_EQ(tab.selectedSlot()(), 0) << bad;
  }
  tab.selectSlot(4);
  EXPECT_EQ(tab.selectedSlot()(), 4);
}

// chooseFile only opens the picker. The import happens when the fake answers with a path, and that
// answer also closes the picker. The text lands in the selected slot exactly as read; it is
// neither stored in preferences nor made the current script.
TEST(ScriptTabModel, AnImportReplacesOnlyTheSelectedSlotInMemory) {
  ScriptTabRig rig;
  rig.model->setScript("current");
  const auto before = rig.slots();
  ScriptTabModel tab(*rig.model, rig.picker);
  tab.selectSlot(2);
  tab.chooseFile();
  EXPECT_TRUE(tab.showFilePicker()());
  ASSERT_TRUE(rig.picker.answer(rig.file("talk.txt", "Imported\r\n  text  ")));
  EXPECT_FALSE(tab.showFilePicker()());
  auto after = rig.slots();
  EXPECT_EQ(after[2], "Imported\r\n  text  ") << "exactly as read";
  after[2] = before[2];
  EXPECT_EQ(after, before) << "the other slots are untouched";
  EXPECT_EQ(rig.model->script()(), "current");
  // The preference key is one-based, so slot index 2 would be stored under suffix 3.
  EXPECT_FALSE(rig.prefs->stringValue("cw.scriptSlot.3").has_value()) << "nothing is stored";
}

// Importing and saving are separate steps. Only the slot selected at save time is written, under
// its one-based key, and saving also makes that text the current script. The imported slot stays
// in memory only.
TEST(ScriptTabModel, SavingAfterChoosingAnotherSlotSavesThatSlot) {
  ScriptTabRig rig;
  ScriptTabModel tab(*rig.model, rig.picker);
  tab.selectSlot(2);
  ASSERT_TRUE(tab.importScript(rig.file("three.txt", "for slot three")));
  tab.selectSlot(0);
  tab.setSlotText("slot one edited");
  tab.saveSlot();
  EXPECT_EQ(rig.prefs->stringValue("cw.scriptSlot.1"), "slot one edited");
  EXPECT_EQ(rig.model->script()(), "slot one edited");
  EXPECT_FALSE(rig.prefs->stringValue("cw.scriptSlot.3").has_value());
  EXPECT_EQ(rig.model->slotText(2), "for slot three") << "still in memory, unsaved";
}

// Saving does not trim or refuse whitespace-only text, even though isSlotEmpty calls it blank.
TEST(ScriptTabModel, ABlankSlotIsSavedUnchanged) {
  ScriptTabRig rig;
  ScriptTabModel tab(*rig.model, rig.picker);
  tab.selectSlot(1);
  tab.setSlotText("  \n ");
  tab.saveSlot();
  EXPECT_EQ(rig.prefs->stringValue("cw.scriptSlot.2"), "  \n ");
}

// A cancel, a missing file, a file with an rtf extension that does not parse and a folder each
// leave every slot as it was. The picker's answer() still reports true in each case.
TEST(ScriptTabModel, ACancelledOrFailedImportChangesNothing) {
  ScriptTabRig rig;
  const auto before = rig.slots();
  ScriptTabModel tab(*rig.model, rig.picker);
  tab.chooseFile();
  ASSERT_TRUE(rig.picker.answer(std::nullopt));
  EXPECT_FALSE(tab.showFilePicker()());
  tab.chooseFile();
  ASSERT_TRUE(rig.picker.answer(rig.dir.path() / "missing.txt"));
  tab.chooseFile();
  ASSERT_TRUE(rig.picker.answer(rig.file("broken.rtf", "not rtf at all")));
  tab.chooseFile();
  ASSERT_TRUE(rig.picker.answer(rig.dir.path()));  // a folder
  EXPECT_EQ(rig.slots(), before);
}

// The extension check ignores case, so an upper-case extension still goes through the RTF reader.
// That reader turns the escaped byte into é and the paragraph mark into a trailing newline.
TEST(ScriptTabModel, AnUppercaseRtfExtensionIsReadAsRtf) {
  ScriptTabRig rig;
  ScriptTabModel tab(*rig.model, rig.picker);
  ASSERT_TRUE(tab.importScript(rig.file("X.RTF", "{\\rtf1\\ansi Caf\\'e9\\par}")));
  EXPECT_EQ(rig.model->slotText(0), "Café\n");
}

// The pending answer outlives the tab: answer() still succeeds, but an answer that arrives after
// the tab is destroyed must not reach the model.
TEST(ScriptTabModel, AnAnswerAfterTheTabIsGoneDoesNothing) {
  ScriptTabRig rig;
  const auto before = rig.slots();
  {
    ScriptTabModel tab(*rig.model, rig.picker);
    tab.chooseFile();
  }
  ASSERT_TRUE(rig.picker.answer(rig.file("late.txt", "late")));
  EXPECT_EQ(rig.slots(), before);
}

}  // namespace
}  // namespace cw::test
