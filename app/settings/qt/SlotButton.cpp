/*
 * Draws a slot button by hand: a filled rounded rectangle, a border stroked inside the edge, then
 * the slot number with a dot below it, the pair centred vertically. setState stores the selected
 * and empty flags, switches the font weight, refreshes the tooltip from slotButtonHelp and
 * schedules a repaint. paintEvent reads only those flags and the palette colours. The size hint is
 * measured with the bold font, so a change of selection never changes the hinted size.
 */
#include "app/settings/qt/SlotButton.h"

#include <QFontMetrics>
#include <QPainter>

#include "app/settings/ScriptTabModel.h"
#include "app/settings/qt/SettingsStyle.h"

namespace cw {
namespace {

constexpr double kNumberPoints = 15;
constexpr double kDotSide = 6;
constexpr int kLabelSpacing = 5;
constexpr int kMinLabelWidth = 22;
constexpr int kMinLabelHeight = 20;
constexpr int kPaddingX = 4;
constexpr int kPaddingY = 6;
constexpr double kRadius = 8;

}  // namespace

SlotButton::SlotButton(int index, QWidget* parent) : QAbstractButton(parent), index_(index) {
  // The shown numbers start at one: index 0 reads "1".
  setText(QString::number(index + 1));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setCursor(Qt::PointingHandCursor);
  // This call matches the members' defaults, unselected and empty, but it also sets the font and
  // the tooltip.
  setState(false, true);
}

void SlotButton::setState(bool selected, bool empty) {
  selected_ = selected;
  empty_ = empty;
  setFont(settingsFont(kNumberPoints, selected ? QFont::Bold : QFont::Medium));
  setToolTip(QString::fromStdString(slotButtonHelp(index_, empty)));
  update();
}

QSize SlotButton::minimumSizeHint() const {
  const QFontMetrics fm(settingsFont(kNumberPoints, QFont::Bold));
  // Example: a bold font 18 pixels tall needs 18 + 5 + 6 = 29, which is above the 20 minimum, so
  // the hint is 22 + 8 = 30 wide and 29 + 12 = 41 tall.
  const int labelHeight = std::max(kMinLabelHeight, fm.height() + kLabelSpacing + static_cast<int>(kDotSide));
  return {kMinLabelWidth + 2 * kPaddingX, labelHeight + 2 * kPaddingY};
}

QSize SlotButton::sizeHint() const { return minimumSizeHint(); }

void SlotButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor accent = settingsColor(SettingsColor::accent, *this);
  const QColor secondary = settingsColor(SettingsColor::secondaryText, *this);
  const QRectF box = QRectF(rect());
  p.setPen(Qt::NoPen);
  p.setBrush(selected_ ? withOpacity(accent, 0.22) : settingsColor(SettingsColor::controlBackground, *this));
  p.drawRoundedRect(box, kRadius, kRadius);
  // The border is stroked inside the edge.
  const double border = selected_ ? 1.5 : 1.0;
  p.setPen(QPen(selected_ ? withOpacity(accent, 0.55) : withOpacity(secondary, 0.18), border));
  p.setBrush(Qt::NoBrush);
  // Insetting by half the pen width keeps the whole stroke inside the widget. For example, a 1.5
  // pen insets by 0.75, and the radius drops to 7.25 so the outline follows the fill's curve.
  p.drawRoundedRect(box.adjusted(border / 2, border / 2, -border / 2, -border / 2), kRadius - border / 2,
                    kRadius - border / 2);

  const QFontMetrics fm(font());
  const double contentHeight = fm.height() + kLabelSpacing + kDotSide;
  // The number, the spacing and the dot are centred together as one block.
  const double top = box.center().y() - contentHeight / 2;
  p.setPen(settingsColor(SettingsColor::primaryText, *this));
  p.setFont(font());
  p.drawText(QRectF(box.left(), top, box.width(), fm.height()), Qt::AlignCenter, text());
  p.setPen(Qt::NoPen);
  p.setBrush(empty_ ? withOpacity(secondary, 0.22) : accent);
  p.drawEllipse(QRectF(box.center().x() - kDotSide / 2, top + fm.height() + kLabelSpacing, kDotSide, kDotSide));
}

}  // namespace cw
