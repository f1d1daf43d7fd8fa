/*
 * Draws what a teleprompter view shows between its background and its script: the eyeline camera
 * picture, clipped to a rounded inset at the camera opacity, and then the top fade in the panel
 * colour. It also tells the preview source what device-pixel size the picture is shown at, or an
 * empty size when no picture shows. Painter state changes stay inside save and restore.
 */
#include "app/teleprompter/qt/detail/PaintUnderText.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "app/capture/qt/CameraPreviewView.h"
#include "app/capture/qt/PreviewFrameSource.h"
#include "app/capture/qt/ScaledFrameCache.h"
#include "app/teleprompter/TeleprompterLayers.h"
#include "app/widgets/qt/ViewColor.h"

namespace cw::detail {

void paintUnderText(QPainter& painter, const TeleprompterLayers& layers, const RGBAColor& panel, double width,
                    const PreviewFrameSource* preview, ScaledFrameCache* frames) {
  // With no eyeline rectangle, the cached scaled frame is dropped and the preview is told that no
  // picture shows.
  if (!layers.eyelinePreview && frames) frames->clear();
  if (!layers.eyelinePreview && preview) preview->showsPictureAt({});
  if (layers.eyelinePreview) {
    const Rect& e = *layers.eyelinePreview;
    const QRectF inset(e.x, e.y, e.width, e.height);
    if (preview) {
      // Device pixels, rounded up: the camera's picture then needs to cover no more.
      const QRectF shown = painter.deviceTransform().mapRect(inset);
      // Rounded up, an inset mapped to 99.2 by 60.5 device pixels asks for 100 by 61.
      preview->showsPictureAt({static_cast<int>(std::ceil(shown.width())), static_cast<int>(std::ceil(shown.height()))});
    }
    QPainterPath rounded;
    rounded.addRoundedRect(inset, kEyelineCornerRadius, kEyelineCornerRadius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(rounded, Qt::IntersectClip);
    painter.setOpacity(layers.eyelineCameraOpacity);
    // With no preview, the frame passed on is null.
    const CameraImageRef image = preview ? preview->currentFrame() : nullptr;
    CameraPreviewView::paintFrame(painter, inset, image, frames);
    painter.restore();
  }
  if (layers.topFadeHeight) {
    const QRectF fade(0, 0, width, *layers.topFadeHeight);
    // The gradient runs top to bottom, from the panel colour at the top fade opacity to the same
    // colour fully clear.
    QLinearGradient g(fade.topLeft(), fade.bottomLeft());
    g.setColorAt(0, toQColor(panel, layers.topFadeOpacity));
    g.setColorAt(1, toQColor(panel, 0));
    painter.fillRect(fade, g);
  }
}

}  // namespace cw::detail
