/*
 * Builds a settings row with a title, an optional description and a ColorWell button that shows
 * the bound colour. Clicking the well opens a QColorDialog; a colour chosen there goes through
 * choose into the binding. The binding's watch repaints the well whenever the value changes,
 * whether from this row or from elsewhere.
 */
#include "app/settings/qt/ColorRow.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/settings/qt/LabelDescription.h"
#include "app/settings/qt/SettingsStyle.h"

namespace cw {
namespace {

constexpr int kWellWidth = 44;
constexpr int kWellHeight = 22;

// NaN and infinities become 0 and other values are clamped, keeping every component QColor
// receives within 0-1.
double unit(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }

QColor toQColor(const RGBAColor& c) {
  return QColor::fromRgbF(static_cast<float>(unit(c.red)), static_cast<float>(unit(c.green)),
                          static_cast<float>(unit(c.blue)), static_cast<float>(unit(c.alpha)));
}

}  // namespace

ColorWell::ColorWell(QWidget* parent) : QPushButton(parent) {
  setFixedSize(kWellWidth, kWellHeight);
  setFocusPolicy(Qt::TabFocus);
}

void ColorWell::setColor(const QColor& color) {
  color_ = color;
  update();
}

void ColorWell::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(withOpacity(settingsColor(SettingsColor::primaryText, *this), 0.25));
  p.setBrush(settingsColor(SettingsColor::controlBackground, *this));
  p.drawRoundedRect(outer, 5, 5);
  const QRectF swatch = outer.adjusted(4, 4, -4, -4);
  // A checkerboard shows through a translucent colour.
  p.save();
  p.setClipRect(swatch);
  // Five-point cells alternate by the parity of (x + y) / 5; the clip keeps them inside the
  // swatch.
  for (int y = 0; y < height(); y += 5)
    for (int x = 0; x < width(); x += 5)
      p.fillRect(QRectF(x, y, 5, 5), ((x + y) / 5) % 2 ? QColor(200, 200, 200) : QColor(255, 255, 255));
  p.restore();
  p.setPen(Qt::NoPen);
  p.setBrush(color_);
  p.drawRoundedRect(swatch, 3, 3);
}

ColorRow::ColorRow(const QString& title, const std::optional<QString>& description, bool supportsOpacity,
                   Binding<RGBAColor> selection, QWidget* parent)
    : QWidget(parent), binding_(std::move(selection)), supportsOpacity_(supportsOpacity) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 8, 0, 8);
  layout->setSpacing(2);
  auto* line = new QHBoxLayout;
  line->setContentsMargins(0, 0, 0, 0);
  line->addWidget(plainLabel(title, settingsFont(13), SettingsColor::primaryText, this));
  line->addStretch(1);
  well_ = new ColorWell(this);
  line->addWidget(well_);
  layout->addLayout(line);
  if (description) layout->addWidget(new LabelDescription(*description, this));

  well_->setColor(toQColor(binding_.get()));
  QObject::connect(well_, &QPushButton::clicked, this, [this] {
    // The dialog starts at the well's colour, deletes itself when closed, and shows an alpha
    // channel only when the row supports opacity.
    auto* dialog = new QColorDialog(well_->color(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QColorDialog::ShowAlphaChannel, supportsOpacity_);
    QObject::connect(dialog, &QColorDialog::colorSelected, this, [this](const QColor& c) { choose(c); });
    dialog->open();
  });
  // Keeps the well in step with the bound colour, whoever changed it.
  changes_ = binding_.watch([this](const RGBAColor& c) { well_->setColor(toQColor(c)); });
}

void ColorRow::choose(const QColor& color) {
  // An invalid colour is ignored and leaves the binding untouched.
  if (!color.isValid()) return;
  const QColor rgb = color.toRgb();
  // Without opacity support the alpha is stored as fully opaque, whatever the dialog returned.
  binding_.set(RGBAColor{rgb.redF(), rgb.greenF(), rgb.blueF(), supportsOpacity_ ? rgb.alphaF() : 1.0});
}

}  // namespace cw
