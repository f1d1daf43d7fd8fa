// ScriptTabModel: the script tab's view state and actions: the slot being edited (slot 1,
// index 0, each time the tab is made), the file picker, the import into the selected slot and
// "Save Slot". An edit or an import changes the slot in memory only; saving stores it and
// makes it the current script.
//
//   ScriptTabModel tab(model, picker);
//   tab.selectSlot(2);
//   tab.chooseFile();            // the picked file's text replaces slot 3 in memory
//   tab.saveSlot();              // stores slot 3, which becomes the script
//
// Main thread only. The tab may go away while the picker is open: the answer then does
// nothing.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "app/settings/ScriptFilePicker.h"
#include "app/settings/import/ScriptImport.h"
#include "platform/foundation/Observable.h"

namespace cw {

class TeleprompterModel;

inline constexpr const char* kScriptTabTitle = "Script";
inline constexpr const char* kScriptTabSubtitle = "Press 1–5 to load a slot into the teleprompter.";
inline constexpr const char* kLoadFromFileHelp = "Load from file";
inline constexpr const char* kSaveSlotTitle = "Save Slot";

// Blank (white space and line breaks only) counts as empty.
[[nodiscard]] bool isSlotEmpty(std::string_view text);
// "Script slot 3", with " (has text)" when the slot is not empty.
[[nodiscard]] std::string slotButtonHelp(int index, bool empty);
// "Slot 3 is empty — type or load a script".
[[nodiscard]] std::string emptySlotPlaceholder(int index);
// "Save slot 3".
[[nodiscard]] std::string saveSlotHelp(int index);

class ScriptTabModel final : public ObservableObject {
 public:
  ScriptTabModel(TeleprompterModel& model, ScriptFilePicker& picker, ScriptImportLimits limits = {});
  ~ScriptTabModel() override;

  [[nodiscard]] const Published<int>& selectedSlot() const { return selectedSlot_; }
  [[nodiscard]] const Published<bool>& showFilePicker() const { return showFilePicker_; }

  // Only chooses the slot for editing; an index outside 0-4 is refused.
  void selectSlot(int index);
  // Opens the picker; the chosen file is imported into the slot selected when it answers.
  void chooseFile();
  // Reads `file` into the selected slot. False (and nothing changed) when it cannot be read.
  bool importScript(const std::filesystem::path& file);
  void saveSlot();

  [[nodiscard]] std::string slotText() const;
  void setSlotText(std::string text);

 private:
  TeleprompterModel& model_;
  ScriptFilePicker& picker_;
  ScriptImportLimits limits_;
  Published<int> selectedSlot_{*this, 0};
  Published<bool> showFilePicker_{*this, false};
  std::shared_ptr<ScriptTabModel*> self_ = std::make_shared<ScriptTabModel*>(this);
};

}  // namespace cw
