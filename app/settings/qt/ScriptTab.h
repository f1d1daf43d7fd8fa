// ScriptTab: the settings tab that edits the five script slots: the header, a toolbar with
// the slot buttons, "Load from file" and "Save Slot", and the editor of the selected slot
// with its placeholder while the slot is empty. Built afresh each time the tab is selected,
// so it starts on slot 1 with no file dialog open.
//
//   auto* tab = new ScriptTab(model, filePicker);
//
// Main thread only.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>
#include <array>
#include <memory>

#include "app/model/TeleprompterModel.h"
#include "app/settings/ScriptTabModel.h"
#include "app/settings/qt/InsetTextEditor.h"
#include "app/settings/qt/SlotButton.h"

namespace cw {

inline constexpr int kSlotRowMaxWidth = 420;  // points

class ScriptTab final : public QWidget {
 public:
  ScriptTab(TeleprompterModel& model, ScriptFilePicker& picker, QWidget* parent = nullptr);
  ~ScriptTab() override;

  [[nodiscard]] ScriptTabModel& state() const { return *state_; }
  [[nodiscard]] SlotButton& slotButton(int index) const { return *slots_[static_cast<std::size_t>(index)]; }
  [[nodiscard]] QToolButton& loadButton() const { return *load_; }
  [[nodiscard]] QPushButton& saveButton() const { return *save_; }
  [[nodiscard]] InsetTextEditor& editor() const { return *editor_; }
  // Shown while the selected slot is empty.
  [[nodiscard]] QLabel& placeholder() const { return *placeholder_; }

 private:
  void refresh(const std::vector<std::string>& slotTexts, int selected);
  [[nodiscard]] Binding<std::string> slotBinding();

  TeleprompterModel& model_;
  std::unique_ptr<ScriptTabModel> state_;
  std::array<SlotButton*, kScriptSlotCount> slots_{};
  QToolButton* load_;
  QPushButton* save_;
  InsetTextEditor* editor_;
  QLabel* placeholder_;
  CancellableBag tokens_;
};

}  // namespace cw
