#include "app/capture/qt/ScaledFrameCache.h"

#include <QPainter>

namespace cw {

bool ScaledFrameCache::draw(QPainter& painter, const QRectF& area, const QRectF& target, const QImage& image,
                            const CameraImageRef& frame) {
  const QTransform t = painter.deviceTransform();
  if (!frame || t.type() > QTransform::TxScale) return false;
  // The part of the area this paint can change, in device pixels.
  QRectF visible = area;
  if (painter.hasClipping()) visible &= painter.clipBoundingRect();
  const QRect needed = t.mapRect(visible).toAlignedRect() & t.mapRect(area).toAlignedRect();
  if (needed.isEmpty()) return true;
  const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
  const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
  if (frame != frame_ || t != transform_ || target != target_ || smooth != smooth_ || antialiased != antialiased_ ||
      !pixels_.contains(needed)) {
    const QRect pixels = needed;
    if (image_.size() != pixels.size()) image_ = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    // The frame alone, with its edges' coverage, drawn with the view's own mapping moved by
    // whole pixels so that it samples the frame at the same places; what lies behind it is
    // the painter's.
    image_.fill(Qt::transparent);
    QPainter p(&image_);
    p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    p.setRenderHint(QPainter::Antialiasing, antialiased);
    p.setTransform(t * QTransform::fromTranslate(-pixels.left(), -pixels.top()));
    p.drawImage(target, image);
    p.end();
    frame_ = frame;
    transform_ = t;
    target_ = target;
    pixels_ = pixels;
    smooth_ = smooth;
    antialiased_ = antialiased;
  }
  // One device pixel for one cached pixel: a copy, no scaling.
  painter.drawImage(t.inverted().mapRect(QRectF(pixels_)), image_);
  return true;
}

void ScaledFrameCache::clear() {
  frame_.reset();
  image_ = QImage();
  pixels_ = QRect();
}

}  // namespace cw
