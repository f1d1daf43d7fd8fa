// SetMidiPill: a row's MIDI note as a capsule button: "Note 5" or "Set MIDI" with a piano
// key, "Press pedal" in orange while it learns, "No MIDI input" when no MIDI system answers
// (then a click does nothing). A click starts or cancels learning on the
// MIDI manager; a right click offers "Clear MIDI" while a note is set. The learned note goes
// into the model by action, so learning may outlive the pill.
//
//   auto* pill = new SetMidiPill("Play / Pause", CueAction::playPause, model, midi);
//
// Main thread only.
#pragma once

#include <QAbstractButton>
#include <QMenu>

#include "app/control/MIDIManager.h"
#include "app/model/TeleprompterModel.h"
#include "app/settings/ShortcutRows.h"

namespace cw {

class SetMidiPill final : public QAbstractButton {
 public:
  SetMidiPill(std::string slotID, CueAction action, TeleprompterModel& model, MIDIManager& midi,
              QWidget* parent = nullptr);
  ~SetMidiPill() override;

  [[nodiscard]] const MidiPillLook& look() const { return look_; }
  [[nodiscard]] const std::string& slotID() const { return slotID_; }
  // The context menu's items (empty when no note is set).
  [[nodiscard]] std::unique_ptr<QMenu> contextMenu();
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void refresh(bool learning, std::int64_t note, bool hasInput);

  std::string slotID_;
  CueAction action_;
  TeleprompterModel& model_;
  MIDIManager& midi_;
  bool learning_ = false;
  std::int64_t note_ = -1;
  bool hasInput_ = false;
  MidiPillLook look_;
  CancellableBag tokens_;
};

}  // namespace cw
