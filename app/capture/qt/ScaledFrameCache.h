// ScaledFrameCache: the camera frame one view drew last, kept as the device pixels it became
// (scaled, over the rectangle it fills), so that a paint that brings no new frame copies
// those pixels instead of scaling the frame again. The teleprompter views repaint their text
// up to 60 times a second over a camera picture that changes 30 times a second. The frame is
// held while it is cached, so its pool cannot fill it anew meanwhile.
//
//   ScaledFrameCache cache;   // one per view
//   CameraPreviewView::paintFrame(painter, insetRect, source.currentFrame(), &cache);
//
// Main thread only.
#pragma once

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QTransform>

#include "app/capture/devices/CameraImage.h"

class QPainter;

namespace cw {

class ScaledFrameCache {
 public:
  // What painter.drawImage(target, image) draws within `area` (the painter's clip and opacity
  // apply), `image` wrapping `frame`. False, with nothing drawn, when the painter's transform
  // is more than a scale and a move.
  bool draw(QPainter& painter, const QRectF& area, const QRectF& target, const QImage& image,
            const CameraImageRef& frame);
  // Lets the frame go.
  void clear();
  // The frame the pixels show now; none when nothing is cached.
  [[nodiscard]] const CameraImageRef& frame() const { return key_.frame; }

 private:
  // What the cached pixels were drawn from and how.
  struct Key {
    CameraImageRef frame;
    QTransform transform;  // the painter's, to device pixels
    QRectF target;
    bool smooth = false;
    bool antialiased = false;
    bool operator==(const Key&) const = default;
  };
  Key key_;
  QRect pixels_;  // device pixels the cached image covers
  QImage image_;
};

}  // namespace cw
