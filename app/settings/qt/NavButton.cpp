/*
 * Draws one sidebar row from a NavButtonLook that navButtonLook computes from the row's item, the
 * selected item and the disabled flag. setState recomputes the look and repaints only when it
 * changed. paintEvent works inside the margin-inset buttonRect: an optional accent highlight, the
 * item's symbol centred in a 16-point frame, an optional warning mark at the right, and the title
 * between them. hitButton limits clicks to that same rectangle.
 */
#include "app/settings/qt/NavButton.h"

#include <QFontMetrics>
#include <QPainter>

#include "app/settings/qt/SettingsStyle.h"
#include "platform/ui/SymbolIcons.h"

namespace cw {
namespace {

constexpr double kFontPoints = 13;
constexpr double kMarkPoints = 10;
constexpr int kIconFrame = 16;
constexpr int kSpacing = 8;
constexpr double kCornerRadius = 6;

SettingsColor textRole(NavTextStyle style) {
  switch (style) {
    case NavTextStyle::primary: return SettingsColor::primaryText;
    case NavTextStyle::secondary: return SettingsColor::secondaryText;
    case NavTextStyle::tertiary: return SettingsColor::tertiaryText;
  }
  // Reached only for a style value outside the three cases.
  return SettingsColor::secondaryText;
}

}  // namespace

NavButton::NavButton(NavItem item, QWidget* parent) : QAbstractButton(parent), item_(item) {
  setText(QString::fromUtf8(rawValue(item).data(), static_cast<int>(rawValue(item).size())));
  setFont(settingsFont(kFontPoints));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFocusPolicy(Qt::TabFocus);
  // Gives look_ a value before the first paint, as if Panel were selected and the row enabled.
  setState(NavItem::panel, false);
}

void NavButton::setState(NavItem selected, bool isDisabled) {
  NavButtonLook look = navButtonLook(item_, selected, isDisabled);
  // Unchanged looks skip resetting the tooltip and repainting.
  if (look == look_) return;
  look_ = std::move(look);
  setToolTip(QString::fromStdString(look_.helpText));
  update();
}

QSize NavButton::sizeHint() const {
  const QFontMetrics fm(font());
  // One text line plus 7 points above and below; for example, a 16-point line height gives 30.
  return {kSidebarWidth, fm.height() + 2 * kNavButtonPaddingY};
}

QRect NavButton::buttonRect() const { return rect().adjusted(kNavButtonMargin, 0, -kNavButtonMargin, 0); }

bool NavButton::hitButton(const QPoint& pos) const { return buttonRect().contains(pos); }

void NavButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = buttonRect();
  if (look_.highlighted) {
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(settingsColor(SettingsColor::accent, *this), 0.15));
    p.drawRoundedRect(box, kCornerRadius, kCornerRadius);
  }
  const QColor color = settingsColor(textRole(look_.text), *this);
  const QRectF inner = box.adjusted(kNavButtonPaddingX, kNavButtonPaddingY, -kNavButtonPaddingX, -kNavButtonPaddingY);
  const double symbolSide = kFontPoints * kSymbolBoxPerPoint;
  // The symbol square is centred in a fixed 16-point frame, so titles line up whatever each
  // symbol's shape.
  const QRectF iconFrame(inner.left(), inner.center().y() - kIconFrame / 2.0, kIconFrame, kIconFrame);
  paintSymbol(p, cw::icon(item_), QRectF(iconFrame.center().x() - symbolSide / 2, iconFrame.center().y() - symbolSide / 2,
                                     symbolSide, symbolSide),
              color);
  QRectF textBox = inner.adjusted(kIconFrame + kSpacing, 0, 0, 0);
  if (look_.showsMissingMark) {
    const double markSide = kMarkPoints * kSymbolBoxPerPoint;
    const QRectF mark(inner.right() - markSide, inner.center().y() - markSide / 2, markSide, markSide);
    paintSymbol(p, "exclamationmark.circle", mark, withOpacity(settingsColor(SettingsColor::warning, *this), 0.8));
    // The title stops 8 points before the mark so it never runs under it.
    textBox.setRight(mark.left() - kSpacing);
  }
  p.setPen(color);
  p.setFont(font());
  p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

}  // namespace cw
