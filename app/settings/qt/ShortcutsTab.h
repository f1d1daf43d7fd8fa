// ShortcutsTab: one row per action in three sections (Playback, Scripts, Recording): its
// name, a key field and a MIDI pill; "Reset to Defaults" restores the default shortcuts and
// clears every MIDI note at once.
//
//   auto* tab = new ShortcutsTab(model, midi, context.windowHidden);
//
// Main thread only.
#pragma once

#include <QPushButton>
#include <QScrollArea>
#include <vector>

#include "app/control/MIDIManager.h"
#include "app/model/TeleprompterModel.h"
#include "app/settings/qt/KeyCaptureField.h"
#include "app/settings/qt/SetMidiPill.h"

namespace cw {

class ShortcutEditRow final : public QWidget {
 public:
  ShortcutEditRow(const QString& label, CueAction action, TeleprompterModel& model, MIDIManager* midi,
                  QWidget* parent = nullptr);
  [[nodiscard]] KeyCaptureField& field() const { return *field_; }
  // None without a MIDI manager.
  [[nodiscard]] SetMidiPill* pill() const { return pill_; }

 private:
  KeyCaptureField* field_;
  SetMidiPill* pill_ = nullptr;
};

class ShortcutsTab final : public QScrollArea {
 public:
  ShortcutsTab(TeleprompterModel& model, MIDIManager& midi, Publisher<Unit> windowHidden, QWidget* parent = nullptr);
  ~ShortcutsTab() override;

  // The rows in table order.
  [[nodiscard]] const std::vector<ShortcutEditRow*>& rows() const { return rows_; }
  [[nodiscard]] ShortcutEditRow& row(CueAction action) const;
  [[nodiscard]] QPushButton& resetButton() const { return *reset_; }

 private:
  std::vector<ShortcutEditRow*> rows_;
  std::vector<CueAction> actions_;
  QPushButton* reset_;
  Cancellable hidden_;
};

}  // namespace cw
