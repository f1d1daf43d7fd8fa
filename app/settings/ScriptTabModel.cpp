/*
 * Runs the script tab. A published slot index decides which of the model's slots reads, edits,
 * imports and saves go to, and a published flag tracks the open file picker. The picker's answer
 * reaches the tab through a weak pointer to a shared cell that holds `this`. The destructor drops
 * that cell, so an answer that arrives after the tab is gone does nothing.
 */
#include "app/settings/ScriptTabModel.h"

#include "app/model/TeleprompterModel.h"
#include "platform/foundation/Unicode.h"

namespace cw {

bool isSlotEmpty(std::string_view text) { return isBlank(text); }

std::string slotButtonHelp(int index, bool empty) {
  // The index is zero-based but the text shows it one-based, so index 2 gives "Script slot 3".
  return "Script slot " + std::to_string(index + 1) + (empty ? "" : " (has text)");
}

std::string emptySlotPlaceholder(int index) {
  return "Slot " + std::to_string(index + 1) + " is empty — type or load a script";
}

std::string saveSlotHelp(int index) { return "Save slot " + std::to_string(index + 1); }

ScriptTabModel::ScriptTabModel(TeleprompterModel& model, ScriptFilePicker& picker, ScriptImportLimits limits)
    : model_(model), picker_(picker), limits_(limits) {}

// Releasing the only owner of the cell expires the weak pointers held by pending picker callbacks.
ScriptTabModel::~ScriptTabModel() { self_.reset(); }

void ScriptTabModel::selectSlot(int index) {
  // An index outside the range leaves the selection unchanged and publishes nothing.
  if (index < 0 || index >= kScriptSlotCount) return;
  selectedSlot_.assign(index);
}

void ScriptTabModel::chooseFile() {
  // A second click while the picker is open is ignored, so at most one request is pending.
  if (showFilePicker_()) return;
  showFilePicker_.assign(true);
  std::weak_ptr<ScriptTabModel*> weak = self_;
  picker_.chooseScriptFile([weak](std::optional<std::filesystem::path> file) {
    auto self = weak.lock();
    if (!self) return;
    ScriptTabModel& tab = **self;
    // Cleared on every answer, including a cancel, before any import runs.
    tab.showFilePicker_.assign(false);
    // Imports into the slot selected when the answer arrives, not when the button was clicked; a
    // failed import is silent here.
    if (file) tab.importScript(*file);
  });
}

bool ScriptTabModel::importScript(const std::filesystem::path& file) {
  ImportResult result = importScriptFile(file, limits_);
  // On failure the slot text is left untouched.
  if (!result) return false;
  model_.setSlotText(std::move(*result.text), selectedSlot_());
  return true;
}

void ScriptTabModel::saveSlot() { model_.saveSlot(selectedSlot_()); }

std::string ScriptTabModel::slotText() const { return model_.slotText(selectedSlot_()); }

void ScriptTabModel::setSlotText(std::string text) { model_.setSlotText(std::move(text), selectedSlot_()); }

}  // namespace cw
