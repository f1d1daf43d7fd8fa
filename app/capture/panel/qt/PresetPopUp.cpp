#include "app/capture/panel/qt/PresetPopUp.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QSignalBlocker>

#include "app/widgets/ViewStyle.h"
#include "app/widgets/qt/ViewColor.h"
#include "app/widgets/qt/WheelOnlyWithFocus.h"
#include "platform/ui/ResolvedFont.h"
#include "platform/ui/SymbolIcons.h"

namespace cw {
namespace {

constexpr double kTextPoints = 11;
constexpr double kTextOpacity = 0.85;         // white
constexpr double kFieldOpacity = 0.1;         // white
constexpr double kEdgeOpacity = 0.12;         // white
constexpr double kChevronOpacity = 0.6;       // white
constexpr double kCornerRadius = 5;           // points
constexpr double kTextInset = 7;              // points from the left edge
constexpr double kChevronBox = 5;             // points, each of the two chevrons
constexpr double kChevronInset = 6;           // points from the right edge to the chevrons' centre
// The open list: opaque greys of the panel's bar, so it reads as part of the dark panel.
constexpr double kListBackgroundWhite = 0.14;
constexpr double kListHighlightWhite = 0.32;
constexpr double kListTextWhite = 0.88;
constexpr double kListDisabledTextWhite = 0.45;

QPalette listPalette(QPalette palette) {
  const QColor background = toQColor(grey(kListBackgroundWhite));
  const QColor text = toQColor(grey(kListTextWhite));
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const QColor shown = group == QPalette::Disabled ? toQColor(grey(kListDisabledTextWhite)) : text;
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::AlternateBase})
      palette.setColor(group, role, background);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
      palette.setColor(group, role, shown);
    palette.setColor(group, QPalette::Highlight, toQColor(grey(kListHighlightWhite)));
    palette.setColor(group, QPalette::HighlightedText, toQColor(kWhite));
  }
  return palette;
}

}  // namespace

PresetPopUp::PresetPopUp(QWidget* parent) : QComboBox(parent) {
  for (CameraPreset preset : kAllCameraPresets) {
    const std::string_view name = rawValue(preset);
    addItem(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  }
  setFocusPolicy(Qt::NoFocus);
  // The panel never takes focus, so the wheel never picks a preset (one would overwrite custom values).
  wheelOnlyWithFocus(*this);
  setFont(systemFontAt(kTextPoints, QFont::Normal));
}

void PresetPopUp::showPreset(CameraPreset preset) {
  const QSignalBlocker block(this);
  for (std::size_t i = 0; i < kAllCameraPresets.size(); ++i)
    if (kAllCameraPresets[i] == preset) setCurrentIndex(static_cast<int>(i));
}

void PresetPopUp::showPopup() {
  // The combo box gives its list window the light menu palette whenever it makes it or its own
  // palette changes: set the panel's look just before each opening.
  QWidget* list = view()->window();
  list->setPalette(listPalette(list->palette()));
  view()->setPalette(listPalette(view()->palette()));
  QComboBox::showPopup();
}

CameraPreset PresetPopUp::shownPreset() const {
  const int i = currentIndex();
  if (i < 0 || static_cast<std::size_t>(i) >= kAllCameraPresets.size()) return CameraPreset::none;
  return kAllCameraPresets[static_cast<std::size_t>(i)];
}

void PresetPopUp::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF field = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath outline;
  outline.addRoundedRect(field, kCornerRadius, kCornerRadius);
  p.fillPath(outline, toQColor(withOpacity(kWhite, kFieldOpacity)));
  p.setPen(QPen(toQColor(withOpacity(kWhite, kEdgeOpacity)), 1));
  p.drawPath(outline);

  const double chevronX = field.right() - kChevronInset;
  const double mid = field.center().y();
  const QColor chevron = toQColor(withOpacity(kWhite, kChevronOpacity));
  paintSymbol(p, "chevron.up", QRectF(chevronX - kChevronBox / 2, mid - kChevronBox, kChevronBox, kChevronBox), chevron);
  paintSymbol(p, "chevron.down", QRectF(chevronX - kChevronBox / 2, mid, kChevronBox, kChevronBox), chevron);

  p.setFont(font());
  p.setPen(toQColor(withOpacity(kWhite, kTextOpacity)));
  const QRectF textRect(field.left() + kTextInset, field.top(), chevronX - kChevronBox - field.left() - kTextInset,
                        field.height());
  p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
             p.fontMetrics().elidedText(currentText(), Qt::ElideRight, static_cast<int>(textRect.width())));
}

}  // namespace cw
