// RecordingPanelView: the content of the floating recording panel. Collapsed, a 248 x 36
// toolbar: expand or collapse, the eyeline, the virtual camera (while the camera extension is
// installed), the record button, the elapsed time and the recordings folder (while the save
// folder is ready), with thin bars between them. Expanded (and the full preview not showing),
// 206 high with the enhancement section below the toolbar. The whole is filled with the bar
// gradient, clipped to its flared outline and edged with white at 18 %. The view follows the
// models one turn after each change.
//
//   auto* view = new RecordingPanelView(services, FlaredPanelShape{12});
//
// Main thread only. The services must outlive the view; a record button's pending step to
// the recording tab is cancelled when the view goes away.
#pragma once

#include <QWidget>
#include <memory>
#include <vector>

#include "app/capture/panel/RecordingPanelLook.h"
#include "app/capture/panel/qt/RecordingPanelServices.h"
#include "app/panels/FlaredPanelShape.h"
#include "platform/foundation/CoalescedSync.h"
#include "platform/foundation/Observable.h"

namespace cw {

class CtrlButton;
class EnhancementSection;
class RecordButton;
class WorkItem;

class RecordingPanelView : public QWidget {
 public:
  RecordingPanelView(RecordingPanelServices services, FlaredPanelShape shape, QWidget* parent = nullptr);
  ~RecordingPanelView() override;

  void sync();

  [[nodiscard]] const RecordingPanelState& state() const { return state_; }
  [[nodiscard]] const std::vector<RecordingToolbarItem>& toolbarItems() const { return items_; }
  // The panel's frame in the view: 248 wide, centred, as high as the height rule, at the top.
  [[nodiscard]] QRectF frameRect() const;
  [[nodiscard]] const FlaredPanelShape& shape() const { return shape_; }

  [[nodiscard]] CtrlButton& expandButton() const { return *expand_; }
  [[nodiscard]] CtrlButton& eyelineButton() const { return *eyeline_; }
  [[nodiscard]] CtrlButton& virtualCameraButton() const { return *virtualCamera_; }
  [[nodiscard]] CtrlButton& folderButton() const { return *folder_; }
  [[nodiscard]] RecordButton& recordButton() const { return *record_; }
  [[nodiscard]] EnhancementSection& enhancementSection() const { return *section_; }
  // The time text as drawn, and where (in the view's coordinates).
  [[nodiscard]] const TimeTextLook& timeText() const { return time_; }
  [[nodiscard]] QRectF timeTextRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();
  void pressRecord();
  [[nodiscard]] double timeTextWidth() const;

  RecordingPanelServices services_;
  FlaredPanelShape shape_;
  RecordingPanelState state_;
  std::vector<RecordingToolbarItem> items_;
  std::vector<double> lefts_;
  TimeTextLook time_;
  CtrlButton* expand_;
  CtrlButton* eyeline_;
  CtrlButton* virtualCamera_;
  CtrlButton* folder_;
  RecordButton* record_;
  EnhancementSection* section_;
  std::shared_ptr<WorkItem> pendingRecordingTab_;
  CoalescedSync sync_;
  CancellableBag tokens_;
};

}  // namespace cw
