// RecordingTab: the settings tab of capture and recording: the access note or the denied
// banner, then "Devices" (camera and microphone), "Quality" (preset and frame rate) and "Save
// Location" (the folder, its three buttons and the last recording). Everything follows the
// recording model (RecordingTabLook decides what shows); each appearance asks the model to
// check access and refresh its devices.
//
//   auto* tab = new RecordingTab(recordingModel, folderActions, mainQueue);
//
// Main thread only.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <memory>

#include "app/capture/RecordingModel.h"
#include "app/settings/RecordingFolderActions.h"
#include "app/settings/qt/PickerRow.h"
#include "app/settings/qt/TabScrollView.h"
#include "platform/foundation/CoalescedSync.h"

namespace cw {

// One line of text elided in the middle when it does not fit.
class MiddleElidedLabel final : public QWidget {
 public:
  explicit MiddleElidedLabel(QWidget* parent = nullptr);
  [[nodiscard]] const QString& text() const { return text_; }
  void setText(const QString& text);
  [[nodiscard]] QString shownText() const;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};

class RecordingTab final : public TabScrollView {
 public:
  RecordingTab(RecordingModel& model, RecordingFolderActions& folder, Scheduler& mainQueue, QWidget* parent = nullptr);
  ~RecordingTab() override;

  // None where the current state leaves them out.
  [[nodiscard]] QLabel* accessNote() const { return note_; }
  [[nodiscard]] QWidget* deniedBanner() const { return banner_; }
  [[nodiscard]] QWidget* sections() const { return sections_; }
  [[nodiscard]] PickerRow* cameraPicker() const { return camera_; }
  [[nodiscard]] PickerRow* microphonePicker() const { return microphone_; }
  [[nodiscard]] PickerRow* qualityPicker() const { return quality_; }
  [[nodiscard]] PickerRow* frameRatePicker() const { return frameRate_; }
  [[nodiscard]] MiddleElidedLabel* folderText() const { return folderText_; }
  [[nodiscard]] QPushButton* chooseButton() const { return choose_; }
  [[nodiscard]] QPushButton* openButton() const { return open_; }
  [[nodiscard]] QPushButton* resetButton() const { return reset_; }
  [[nodiscard]] QLabel* lastRecordingText() const { return lastText_; }
  [[nodiscard]] QPushButton* showRecordingButton() const { return show_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void rebuild();
  void refreshFolder();
  [[nodiscard]] QWidget* makeSections();

  RecordingModel& model_;
  RecordingFolderActions& folder_;
  CoalescedSync rebuild_;
  CoalescedSync folderSync_;
  QWidget* body_ = nullptr;
  QLabel* note_ = nullptr;
  QWidget* banner_ = nullptr;
  QWidget* sections_ = nullptr;
  PickerRow* camera_ = nullptr;
  PickerRow* microphone_ = nullptr;
  PickerRow* quality_ = nullptr;
  PickerRow* frameRate_ = nullptr;
  MiddleElidedLabel* folderText_ = nullptr;
  QPushButton* choose_ = nullptr;
  QPushButton* open_ = nullptr;
  QPushButton* reset_ = nullptr;
  QLabel* lastText_ = nullptr;
  QPushButton* show_ = nullptr;
  CancellableBag tokens_;
};

}  // namespace cw
