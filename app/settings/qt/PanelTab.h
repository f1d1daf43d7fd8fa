// PanelTab: the tab of the teleprompter window: notch mode and the display, the eyeline
// camera with its top fade, the panel's size, colour, opacity and script fade, side padding,
// click-through and hiding from screen recording (kept and stored; this system cannot do it,
// and the row says so). Rows come and go with the selected screen's housing, notch mode, the
// eyeline and camera access; the display menu follows screens being added and removed.
//
//   auto* tab = new PanelTab(model, recordingModel);
//
// Main thread only.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QWidget>

#include "app/capture/RecordingModel.h"
#include "app/model/TeleprompterModel.h"
#include "app/settings/PanelTabRows.h"
#include "app/settings/qt/SliderRow.h"
#include "app/settings/qt/ToggleRow.h"

namespace cw {

inline constexpr const char* kHideFromCaptureUnsupported = "Not supported on this system.";

class PanelTab final : public QScrollArea {
 public:
  PanelTab(TeleprompterModel& model, RecordingModel& recordingModel, QWidget* parent = nullptr);
  ~PanelTab() override;

  [[nodiscard]] const PanelRows& rows() const { return rows_; }
  [[nodiscard]] QComboBox& displayMenu() const { return *display_; }
  [[nodiscard]] SwitchToggle& notchSwitch() const { return *notchSwitch_; }
  [[nodiscard]] QWidget& notchControl() const { return *notchBox_; }
  [[nodiscard]] QWidget& eyelineSliders() const { return *eyelineSliders_; }
  [[nodiscard]] QWidget& cameraWarning() const { return *warning_; }
  [[nodiscard]] QWidget& clickThroughRow() const { return *clickThrough_; }
  [[nodiscard]] ToggleRow& hideFromCaptureRow() const { return *hideFromCapture_; }
  [[nodiscard]] QLabel& hideFromCaptureNote() const { return *unsupported_; }
  [[nodiscard]] CompactSliderRow& slider(const QString& title) const;

 private:
  [[nodiscard]] std::optional<ScreenInfo> screen() const { return model_.screen(displayID_); }
  void refreshRows();
  void refreshDisplays();
  void refreshGeometry();

  TeleprompterModel& model_;
  RecordingModel& recordingModel_;
  // What the rows depend on, as last delivered (a value is published before it is stored).
  PanelRowInputs inputs_;
  std::uint32_t displayID_;
  PanelRows rows_;
  QComboBox* display_;
  SwitchToggle* notchSwitch_;
  QWidget* notchBox_;
  QWidget* eyelineSliders_;
  QWidget* warning_;
  QWidget* clickThrough_;
  ToggleRow* hideFromCapture_;
  QLabel* unsupported_;
  std::vector<CompactSliderRow*> sliders_;
  Subject<double> widthShown_;
  Subject<double> heightShown_;
  std::vector<std::uint32_t> displayIDs_;
  CancellableBag tokens_;
};

}  // namespace cw
