/*
 * Shows the live camera picture as a widget, and offers static paint helpers that other views
 * reuse to draw a frame into any rectangle. Both paint paths go through one function. It wraps the
 * frame's BGRA bytes in a QImage, scales the image to fill the rectangle, centres it and clips the
 * overflow. It can hand the drawing to a ScaledFrameCache, which keeps the scaled pixels between
 * paints. The widget repaints whenever its source publishes a change.
 */
#include "app/capture/qt/CameraPreviewView.h"

#include <QPainter>
#include <algorithm>
#include <limits>

#include "app/capture/qt/PreviewFrameSource.h"
#include "app/capture/qt/ScaledFrameCache.h"

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "camera frames are BGRA bytes, read as 32-bit RGB words");

namespace cw {

CameraPreviewView::CameraPreviewView(const PreviewFrameSource* source, QWidget* parent)
    : QWidget(parent), source_(source) {
  // Input passes through to whatever lies beneath, since the view handles none.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // update() only schedules a paint, so several changes before the next paint give one repaint,
  // which then reads the newest frame.
  if (source_) changes_ = source_->changes().sink([this](Unit) { update(); });
}

namespace {

void paintFrameThrough(QPainter& painter, const QRectF& rect, const CameraImage* frame, const CameraImageRef* held,
                       ScaledFrameCache* cache) {
  if (rect.isEmpty()) return;
  // A paint without a frame empties the cache, which releases the frame it held.
  if (cache && !frame) cache->clear();
  painter.save();
  painter.setClipRect(rect, Qt::IntersectClip);
  // Only without a picture: under a faded picture black would darken what shows through.
  if (!frame) painter.fillRect(rect, Qt::black);
  if (frame) {
    // BGRA bytes are Qt's 32-bit RGB on a little-endian machine; wrapped, not copied.
    const QImage image(frame->bytes().data(), frame->width(), frame->height(), static_cast<qsizetype>(frame->stride()),
                       QImage::Format_RGB32);
    // The larger factor fills the rectangle. For a 400x300 rectangle and a 1280x720 frame, the
    // factors are 0.3125 and 0.4167. That gives 533x300, placed from x = -66.7, so about 67 pixels
    // are cut off on each side.
    const double scale = std::max(rect.width() / frame->width(), rect.height() / frame->height());
    const QSizeF size(frame->width() * scale, frame->height() * scale);
    const QRectF target(rect.center().x() - size.width() / 2, rect.center().y() - size.height() / 2, size.width(),
                        size.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Falls back to scaling directly when there is no cache, no reference to hold the frame, or
    // the cache declines a non-scaling transform.
    if (!cache || !held || !cache->draw(painter, rect, target, image, *held)) painter.drawImage(target, image);
  }
  painter.restore();
}

}  // namespace

void CameraPreviewView::paintFrame(QPainter& painter, const QRectF& rect, const CameraImage* frame) {
  // Without a reference to hold the frame, this overload never caches.
  paintFrameThrough(painter, rect, frame, nullptr, nullptr);
}

void CameraPreviewView::paintFrame(QPainter& painter, const QRectF& rect, const CameraImageRef& frame,
                                   ScaledFrameCache* cache) {
  paintFrameThrough(painter, rect, frame.get(), &frame, cache);
}

void CameraPreviewView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The reference keeps the frame alive for the whole paint, since the wrapped QImage points into
  // its bytes.
  CameraImageRef frame = source_ ? source_->currentFrame() : nullptr;
  paintFrame(painter, QRectF(rect()), frame.get());
}

}  // namespace cw
