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
  Key key{frame, t, target, painter.testRenderHint(QPainter::SmoothPixmapTransform),
          painter.testRenderHint(QPainter::Antialiasing)};
  if (!(key == key_) || !pixels_.contains(needed)) {
    if (image_.size() != needed.size()) image_ = QImage(needed.size(), QImage::Format_ARGB32_Premultiplied);
    // The frame alone, with its edges' coverage, drawn with the view's own mapping moved by
    // whole pixels so that it samples the frame at the same places; what lies behind it is
    // the painter's.
    image_.fill(Qt::transparent);
    QPainter p(&image_);
    p.setRenderHint(QPainter::SmoothPixmapTransform, key.smooth);
    p.setRenderHint(QPainter::Antialiasing, key.antialiased);
    p.setTransform(t * QTransform::fromTranslate(-needed.left(), -needed.top()));
    p.drawImage(target, image);
    p.end();
    key_ = std::move(key);
    pixels_ = needed;
  }
  // One device pixel for one cached pixel: a copy, no scaling.
  painter.drawImage(t.inverted().mapRect(QRectF(pixels_)), image_);
  return true;
}

void ScaledFrameCache::clear() {
  key_ = Key{};
  image_ = QImage();
  pixels_ = QRect();
}

}  // namespace cw
