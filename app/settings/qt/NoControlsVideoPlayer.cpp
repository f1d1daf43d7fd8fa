/*
 * Shows a video player's current frame with no controls. Frame notifications from the player only
 * schedule repaints. Each paint clips to a rounded rectangle, fills it black and draws the frame
 * aspect-fitted into pictureRect.
 */
#include "app/settings/qt/NoControlsVideoPlayer.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "app/settings/VirtualCamTabLook.h"

namespace cw {

NoControlsVideoPlayer::NoControlsVideoPlayer(VideoPlayer* player, QWidget* parent) : QWidget(parent) {
  setFixedHeight(static_cast<int>(kInstallVideoHeight));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Mouse events go to whatever lies beneath, so the view never takes clicks.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setPlayer(player);
}

void NoControlsVideoPlayer::setPlayer(VideoPlayer* player) {
  if (player == player_) return;
  player_ = player;
  // Every new frame only schedules a repaint. A null player puts an empty Cancellable in place of
  // the previous subscription, and the view then paints plain black.
  frames_ = player_ ? player_->frameChanges().sink([this](Unit) { update(); }) : Cancellable();
  update();
}

QRectF NoControlsVideoPlayer::pictureRect() const {
  const PixelBufferRef frame = player_ ? player_->currentFrame() : nullptr;
  if (!frame) return {};
  // For example, a 1920 x 1080 frame in a 400 x 230 view fits as 400 x 225.
  const Rect r = aspectFitRect({double(frame->width()), double(frame->height())},
                               {0, 0, double(width()), double(height())});
  return {r.x, r.y, r.width, r.height};
}

void NoControlsVideoPlayer::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath rounded;
  rounded.addRoundedRect(QRectF(rect()), kInstallVideoCornerRadius, kInstallVideoCornerRadius);
  // The clip is set before the fill, so the black background and the picture both get the rounded
  // corners.
  painter.setClipPath(rounded);
  painter.fillRect(rect(), Qt::black);
  const PixelBufferRef frame = player_ ? player_->currentFrame() : nullptr;
  if (!frame) return;
  // BGRA bytes with opaque alpha are Qt's 32-bit RGB on a little-endian machine: wrapped, not
  // copied; the reference keeps them for the paint.
  const QImage image(frame->bytes().data(), frame->width(), frame->height(), static_cast<qsizetype>(frame->stride()),
                     QImage::Format_RGB32);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(pictureRect(), image);
}

}  // namespace cw
