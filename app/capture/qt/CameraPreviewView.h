// CameraPreviewView: the live camera picture. It takes all the space it is given; a frame is
// scaled to fill it with its aspect ratio kept, the overflow cut off; without a frame (or with
// a frame whose buffer does not hold its rows) it is plain black. It redraws on every change
// the source publishes, takes no input and changes nothing. The teleprompter views draw it as
// their eyeline layer through paintFrame, clipped, inset and at an opacity of their own.
//
//   CameraPreviewView preview(&source);
//   CameraPreviewView::paintFrame(painter, insetRect, source.currentFrame().get());
//   CameraPreviewView::paintFrame(painter, insetRect, source.currentFrame(), &cache);   // repainted often
//
// Main thread only.
#pragma once

#include <QImage>
#include <QWidget>

#include "app/capture/devices/CameraImage.h"
#include "platform/foundation/Observable.h"

namespace cw {

class PreviewFrameSource;
class ScaledFrameCache;

class CameraPreviewView : public QWidget {
 public:
  // The source (may be none: black) must outlive the view.
  explicit CameraPreviewView(const PreviewFrameSource* source, QWidget* parent = nullptr);

  // Fills `rect` with `frame` (aspect fill, centred, clipped to `rect`) or with black.
  static void paintFrame(QPainter& painter, const QRectF& rect, const CameraImage* frame);
  // The same through `cache` (may be none), which keeps the scaled frame for the next paint
  // of the same frame; a paint without a frame empties it.
  static void paintFrame(QPainter& painter, const QRectF& rect, const CameraImageRef& frame, ScaledFrameCache* cache);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const PreviewFrameSource* source_;
  Cancellable changes_;
};

}  // namespace cw
