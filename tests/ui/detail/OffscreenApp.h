// The QApplication of the Qt suites, made on first use on the offscreen platform (unless a
// platform was chosen) and kept until the process ends; an application that already exists
// is used as it is. Also: rendering a widget into a transparent image at a device-pixel ratio,
// and pixel probes in logical coordinates.
#pragma once

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QWidget>
#include <cmath>

namespace cw::test {

inline QApplication& qtApp() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "cw_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// The widget and its children on a transparent background, `ratio` device pixels per point.
inline QImage renderWidget(QWidget& widget, double ratio) {
  QImage image(static_cast<int>(std::lround(widget.width() * ratio)),
               static_cast<int>(std::lround(widget.height() * ratio)), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

// The pixel under the logical point (x, y) of an image rendered at its device-pixel ratio,
// as an unpremultiplied colour.
inline QColor probe(const QImage& image, double x, double y) {
  const double r = image.devicePixelRatio();
  const int px = static_cast<int>(std::floor(x * r)), py = static_cast<int>(std::floor(y * r));
  if (px < 0 || py < 0 || px >= image.width() || py >= image.height()) return QColor(0, 0, 0, 0);
  return QColor::fromRgba(qUnpremultiply(image.pixel(px, py)));  // pixel() is premultiplied here
}

}  // namespace cw::test
