/*
 * Shows the recording model's current camera frame over the bar gradient, clipped to a rounded
 * rectangle, with a close button pinned to the top-right corner. Each frame delivery only
 * schedules a repaint; the paint then reads the frame from the model. The subscription is held in
 * `changes_` for the view's lifetime.
 */
#include "app/capture/panel/qt/FullPreviewPanelView.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "app/capture/RecordingModel.h"
#include "app/capture/qt/CameraPreviewView.h"
#include "app/widgets/ViewStyle.h"
#include "app/widgets/qt/ViewColor.h"
#include "platform/ui/PaintedButton.h"
#include "platform/ui/SymbolIcons.h"

namespace cw {
namespace {

// A translucent black circle with an "xmark" symbol centred in it; the symbol box is the point
// size times `kSymbolBoxPerPoint`.
class CloseButton final : public PaintedButton {
 public:
  explicit CloseButton(QWidget* parent) : PaintedButton(parent) {
    setFixedSize(static_cast<int>(kPreviewCloseButtonSize), static_cast<int>(kPreviewCloseButtonSize));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(toQColor(withOpacity(RGBAColor::black(), kPreviewCloseBackgroundOpacity)));
    p.drawEllipse(QRectF(rect()));
    const double side = kPreviewCloseSymbolPoints * kSymbolBoxPerPoint;
    const QPointF c = QRectF(rect()).center();
    paintSymbol(p, "xmark", QRectF(c.x() - side / 2, c.y() - side / 2, side, side),
                toQColor(withOpacity(kWhite, kPreviewCloseSymbolOpacity)));
  }
};

}  // namespace

FullPreviewPanelView::FullPreviewPanelView(const RecordingModel& recording, std::function<void()> onClose,
                                           double cornerRadius, QWidget* parent)
    : QWidget(parent),
      recording_(recording),
      cornerRadius_(std::isfinite(cornerRadius) && cornerRadius > 0 ? cornerRadius : 0),
      close_(new CloseButton(this)) {
  setAttribute(Qt::WA_NoSystemBackground);
  close_->setAction(std::move(onClose));
  // Only a new frame changes the picture.
  changes_ = recording.currentFrame().changes().sink([this](const CameraImageRef&) { update(); });
}

FullPreviewPanelView::~FullPreviewPanelView() = default;

void FullPreviewPanelView::resizeEvent(QResizeEvent*) {
  // The button's right edge sits the inset from the view's right edge: at width 300, x = 300 − 10
  // − 28 = 262.
  close_->move(static_cast<int>(std::lround(width() - kPreviewCloseButtonInset - kPreviewCloseButtonSize)),
               static_cast<int>(kPreviewCloseButtonInset));
}

void FullPreviewPanelView::paintEvent(QPaintEvent*) {
  const QRectF r = rect();
  // A zero-sized view paints nothing, not even the stroke.
  if (r.isEmpty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath outline;
  outline.addRoundedRect(r, cornerRadius_, cornerRadius_);
  // The clip is restored before the stroke, so the 1-point edge is drawn whole rather than with
  // its outer half cut away.
  p.save();
  p.setClipPath(outline, Qt::IntersectClip);
  p.fillRect(r, barGradient(r));
  // The delivery comes before the model stores the frame: paint reads it afterwards.
  const CameraImageRef frame = recording_.currentFrame()();
  CameraPreviewView::paintFrame(p, r, frame.get());
  p.restore();
  p.strokePath(outline, QPen(toQColor(withOpacity(kWhite, kPreviewStrokeOpacity)), 1));
}

}  // namespace cw
