/*
 * Draws the QR code of its stored text. `generateQRCode` encodes the text into a black-on-white
 * image with a border of light modules. `paintEvent` stretches that image over the whole view
 * inside a rounded clip, or fills a faint rectangle when encoding yields nothing. `setText` only
 * stores the text and schedules a repaint; the encoding happens at paint time.
 */
#include "app/settings/qt/QRCodeView.h"

#include <QPainter>
#include <QPainterPath>

#include "app/settings/qt/SettingsStyle.h"
#include "platform/media/QRCode.h"

namespace cw {
namespace {
constexpr double kQRCornerRadius = 8;
}  // namespace

QRCodeView::QRCodeView(std::string text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
  setFixedSize(kQRCodeSide, kQRCodeSide);
}

void QRCodeView::setText(std::string text) {
  text_ = std::move(text);
  update();
}

std::optional<QImage> QRCodeView::generateQRCode(std::string_view text) {
  const std::optional<QRCode> code = QRCode::encode(text);
  if (!code) return std::nullopt;
  // The quiet border is counted on both sides: a 21-module code becomes 25 modules, which is 150
  // pixels at 6 pixels a module.
  const int modules = code->size() + 2 * kQRQuietModules;
  QImage image(modules * kQRPixelsPerModule, modules * kQRPixelsPerModule, QImage::Format_RGB32);
  // The white fill already supplies the border and every light module, so the loop below paints
  // only the dark ones.
  image.fill(Qt::white);
  QPainter p(&image);
  for (int y = 0; y < code->size(); ++y)
    for (int x = 0; x < code->size(); ++x)
      if (code->isDark(x, y))
        p.fillRect((x + kQRQuietModules) * kQRPixelsPerModule, (y + kQRQuietModules) * kQRPixelsPerModule,
                   kQRPixelsPerModule, kQRPixelsPerModule, Qt::black);
  return image;
}

void QRCodeView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), kQRCornerRadius, kQRCornerRadius);
  p.setClipPath(clip);
  // Made anew on every paint: the text is short and encoding takes microseconds.
  if (const std::optional<QImage> image = generateQRCode(text_)) {
    // Smoothing is turned off so that scaling the image to the view's size keeps the module edges
    // hard instead of blurring them.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(QRectF(rect()), *image);
  } else {
    p.fillRect(rect(), withOpacity(settingsColor(SettingsColor::secondaryText, *this), 0.2));
  }
}

}  // namespace cw
