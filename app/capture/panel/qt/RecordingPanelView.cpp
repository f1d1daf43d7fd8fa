/*
 * Lays out and draws the recording panel's toolbar and hosts the enhancement section. Each
 * observed model change only requests a sync through `sync_` on the main queue. `sync` rebuilds
 * the state, the toolbar item list and the time text, hands each button its look and action, and
 * shows or hides the optional parts. `place` then positions the widgets from the item lefts. The
 * bars and the time text have no widgets: `paintEvent` draws them from the same items and lefts,
 * so `place` must run before painting after any item change.
 */
#include "app/capture/panel/qt/RecordingPanelView.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "app/capture/RecordingModel.h"
#include "app/capture/enhancement/CameraEnhancementModel.h"
#include "app/capture/panel/RecordingPanelActions.h"
#include "app/capture/panel/qt/EnhancementSection.h"
#include "app/capture/panel/qt/RecordButton.h"
#include "app/capture/virtualcamera/ExtensionManager.h"
#include "app/model/TeleprompterModel.h"
#include "app/widgets/ViewStyle.h"
#include "app/widgets/qt/CtrlButton.h"
#include "app/widgets/qt/PanelPainterPath.h"
#include "app/widgets/qt/ViewColor.h"
#include "platform/foundation/Scheduler.h"
#include "platform/ui/ResolvedFont.h"

namespace cw {
namespace {

// Monospaced, so every digit has the same width and the time text keeps its width while it counts.
QFont timeFont() { return monospacedFontAt(kTimeTextPoints, QFont::Medium); }

// The toolbar's symbol buttons look like the controls panel's; their action is the view's own,
// so the model's controls-panel action stays unused.
CtrlButtonLook buttonModel(const RecordingToolbarItem& item) {
  return CtrlButtonLook{item.icon, item.help, item.isActive, false};
}

}  // namespace

// The section takes `services_.enhancement`, not the moved-from parameter; `services_` is declared
// before `section_`, so it is already filled in.
RecordingPanelView::RecordingPanelView(RecordingPanelServices services, FlaredPanelShape shape, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      shape_(shape),
      expand_(new CtrlButton(this)),
      eyeline_(new CtrlButton(this)),
      virtualCamera_(new CtrlButton(this)),
      folder_(new CtrlButton(this)),
      record_(new RecordButton(this)),
      section_(new EnhancementSection(services_.enhancement, this)),
      sync_(services_.mainQueue, [this] { sync(); }) {
  setAttribute(Qt::WA_NoSystemBackground);
  // Full panel width at the toolbar's foot; `place` later moves it to the frame's x.
  section_->setGeometry(EnhancementSection::kLeft, EnhancementSection::kTop, static_cast<int>(kRecordingPanelWidth),
                        static_cast<int>(kEnhancementSectionHeight));
  // Only what the panel shows: the camera's frames and the other recording state change often.
  RecordingModel& r = services_.recording;
  // The changed value is ignored: every source here just asks for a full sync.
  auto request = [this](const auto&) { sync_.request(); };
  r.isExpanded().changes().sink(request).store(tokens_);
  r.isFullPreviewShowing().changes().sink(request).store(tokens_);
  r.isRecording().changes().sink(request).store(tokens_);
  r.virtualCameraEnabled().changes().sink(request).store(tokens_);
  r.saveDirectoryReady().changes().sink(request).store(tokens_);
  r.permissionStatus().changes().sink(request).store(tokens_);
  r.recordingDuration().changes().sink(request).store(tokens_);
  services_.teleprompter.eyelineEnabled().changes().sink(request).store(tokens_);
  services_.extensions.isInstalled().changes().sink(request).store(tokens_);
  services_.enhancement.objectWillChange().sink(request).store(tokens_);
  sync();
}

RecordingPanelView::~RecordingPanelView() {
  if (pendingRecordingTab_) pendingRecordingTab_->cancel();
}

QRectF RecordingPanelView::frameRect() const {
  // Centred horizontally: in a 300-wide view the frame starts at (300 − 248) / 2 = 26.
  return {(width() - kRecordingPanelWidth) / 2, 0, kRecordingPanelWidth, recordingPanelViewHeight(state_)};
}

double RecordingPanelView::timeTextWidth() const {
  // Rounded up to whole points so the lefts computed from it do not shift by fractions as the text
  // changes.
  return std::ceil(QFontMetricsF(timeFont()).horizontalAdvance(QString::fromStdString(time_.text)));
}

QRectF RecordingPanelView::timeTextRect() const {
  // The time item's slot comes from the same index in `lefts_`; with no time item the rectangle is
  // empty.
  for (std::size_t i = 0; i < items_.size() && i < lefts_.size(); ++i)
    if (items_[i].kind == RecordingToolbarItemKind::time)
      return {frameRect().x() + lefts_[i], 0, toolbarItemWidth(RecordingToolbarItemKind::time, timeTextWidth()),
              kRecordingToolbarHeight};
  return {};
}

void RecordingPanelView::sync() {
  state_ = RecordingPanelState::of(services_.recording, services_.teleprompter, services_.extensions);
  items_ = recordingToolbarItems(state_);
  time_ = recordingTimeText(state_.isRecording, state_.formattedDuration);
  RecordingModel& recording = services_.recording;
  bool hasVirtualCamera = false, hasFolder = false;
  for (const RecordingToolbarItem& item : items_) {
    switch (item.kind) {
      case RecordingToolbarItemKind::expand:
        // The closures are rebuilt on every sync and capture the models by reference, which the
        // services' lifetime rule keeps valid.
        expand_->setButton(buttonModel(item), [&recording] { toggleRecordingPanelExpanded(recording); });
        break;
      case RecordingToolbarItemKind::eyeline:
        eyeline_->setButton(buttonModel(item), [this] { toggleEyeline(services_.teleprompter); });
        break;
      case RecordingToolbarItemKind::virtualCamera:
        hasVirtualCamera = true;
        virtualCamera_->setButton(buttonModel(item), [&recording] { toggleVirtualCamera(recording); });
        break;
      case RecordingToolbarItemKind::folder:
        hasFolder = true;
        // An empty opener makes the folder button do nothing.
        folder_->setButton(buttonModel(item), [this] {
          if (services_.openSaveDirectory) services_.openSaveDirectory();
        });
        break;
      case RecordingToolbarItemKind::record:
        record_->setLook(state_.isRecording, item.help, [this] { pressRecord(); });
        break;
      case RecordingToolbarItemKind::bar:
      // No widget: `paintEvent` draws these.
      case RecordingToolbarItemKind::time: break;
    }
  }
  // Only these two buttons are ever hidden here; the other buttons stay visible whatever the
  // items.
  virtualCamera_->setVisible(hasVirtualCamera);
  folder_->setVisible(hasFolder);
  section_->setVisible(showsEnhancementSection(state_));
  // Synced even while hidden, so it is current when it next appears.
  section_->sync();
  // Must come after the items and time text are rebuilt, since the lefts depend on both.
  place();
  update();
}

void RecordingPanelView::pressRecord() {
  auto pending = performRecordButtonAction(services_.recording, services_.notifications, services_.mainQueue);
  // A call that returns no pending step keeps the earlier one, which the destructor still cancels.
  if (pending) pendingRecordingTab_ = std::move(pending);
}

void RecordingPanelView::place() {
  lefts_ = recordingToolbarLefts(items_, timeTextWidth());
  const QRectF frame = frameRect();
  const double middle = kRecordingToolbarHeight / 2;
  for (std::size_t i = 0; i < items_.size() && i < lefts_.size(); ++i) {
    QWidget* widget = nullptr;
    switch (items_[i].kind) {
      case RecordingToolbarItemKind::expand: widget = expand_; break;
      case RecordingToolbarItemKind::eyeline: widget = eyeline_; break;
      case RecordingToolbarItemKind::virtualCamera: widget = virtualCamera_; break;
      case RecordingToolbarItemKind::folder: widget = folder_; break;
      case RecordingToolbarItemKind::record: widget = record_; break;
      case RecordingToolbarItemKind::bar:
      case RecordingToolbarItemKind::time: break;
    }
    if (!widget) continue;
    // Vertically centred in the toolbar: with a height of 36 and a 22-high widget, y = 18 − 11 =
    // 7.
    widget->move(static_cast<int>(std::lround(frame.x() + lefts_[i])),
                 static_cast<int>(std::lround(middle - widget->height() / 2.0)));
  }
  // With `kLeft` 0, the section's x is exactly the frame's.
  section_->move(static_cast<int>(std::lround(frame.x())), EnhancementSection::kTop);
}

// A new width re-centres the frame, so everything moves with it.
void RecordingPanelView::resizeEvent(QResizeEvent*) { place(); }

void RecordingPanelView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF f = frameRect();
  const QPainterPath outline = toPainterPath(shape_.path({f.x(), f.y(), f.width(), f.height()}));

  painter.save();
  painter.setClipPath(outline, Qt::IntersectClip);
  painter.fillRect(f, barGradient(f));
  const double middle = kRecordingToolbarHeight / 2;
  for (std::size_t i = 0; i < items_.size() && i < lefts_.size(); ++i) {
    // Bars are fixed-size rectangles centred on the toolbar's middle, at the item's left.
    if (items_[i].kind != RecordingToolbarItemKind::bar) continue;
    painter.fillRect(QRectF(f.x() + lefts_[i], middle - kToolbarBarHeight / 2, kToolbarBarWidth, kToolbarBarHeight),
                     toQColor(withOpacity(kWhite, kToolbarBarOpacity)));
  }
  painter.setFont(timeFont());
  painter.setPen(toQColor(time_.color));
  painter.drawText(timeTextRect(), Qt::AlignCenter, QString::fromStdString(time_.text));
  // Restored before the stroke so the outline's outer half is not clipped.
  painter.restore();

  painter.strokePath(outline, QPen(toQColor(withOpacity(kWhite, kRecordingPanelStrokeOpacity)), 1));
}

}  // namespace cw
