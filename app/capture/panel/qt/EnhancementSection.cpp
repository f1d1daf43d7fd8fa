/*
 * Builds the expanded panel's enhancement controls from a layout computed once from the measured
 * width of "Reset". The sliders sit in one row widget, and the preset menu and "Reset" sit in
 * another. Each row carries an opacity effect that is switched on while the section is dimmed.
 * Controls write straight to the model. `sync` reads the model back with the switch's and the
 * menu's signals blocked, so showing a value never stores it again. `place` turns layout
 * rectangles in panel coordinates into child geometry by subtracting the section's origin and, for
 * row children, the row's own corner.
 */
#include "app/capture/panel/qt/EnhancementSection.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <cmath>

#include "app/capture/enhancement/CameraEnhancementModel.h"
#include "app/capture/panel/EnhancementSliders.h"
#include "app/capture/panel/RecordingPanelActions.h"
#include "app/capture/panel/qt/CompactSlider.h"
#include "app/capture/panel/qt/PresetPopUp.h"
#include "app/widgets/ViewStyle.h"
#include "app/widgets/qt/SwitchToggle.h"
#include "app/widgets/qt/ViewColor.h"
#include "platform/ui/PaintedButton.h"
#include "platform/ui/ResolvedFont.h"

namespace cw {
namespace {

// Used both to measure the layout in the constructor and to paint, so the reserved width always
// fits the drawn text.
constexpr const char* kResetText = "Reset";

// Shared by the measurement and the painting for the same reason: a different font in either would
// let the text overflow or leave a gap.
QFont resetFont() { return systemFontAt(kResetTextPoints, QFont::Medium); }

// "Reset": its text on a faint rounded square, without a button's usual chrome.
class ResetButton final : public PaintedButton {
 public:
  using PaintedButton::PaintedButton;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath square;
    square.addRoundedRect(QRectF(rect()), kResetCornerRadius, kResetCornerRadius);
    p.fillPath(square, toQColor(withOpacity(kWhite, kResetBackgroundOpacity)));
    p.setFont(resetFont());
    p.setPen(toQColor(withOpacity(kWhite, kResetTextOpacity)));
    p.drawText(QRectF(rect()), Qt::AlignCenter, kResetText);
  }
};

// A rectangle of the layout, moved by `origin`, on whole points.
QRect placed(const Rect& r, QPointF origin) {
  // Each edge is rounded, not the width, so rectangles sharing an edge meet on the same whole
  // point. For example, x 10.4 and width 20.3 give left 10 and right lround(30.7) = 31, a width of
  // 21; rounding the width alone would give 20.
  const int left = static_cast<int>(std::lround(r.x - origin.x()));
  const int top = static_cast<int>(std::lround(r.y - origin.y()));
  const int right = static_cast<int>(std::lround(r.maxX() - origin.x()));
  const int bottom = static_cast<int>(std::lround(r.maxY() - origin.y()));
  return {left, top, right - left, bottom - top};
}

// Bounding box of both rectangles: {0,0,10,10} and {20,5,10,10} give {0,0,30,15}.
Rect united(const Rect& a, const Rect& b) {
  const double x = std::min(a.x, b.x), y = std::min(a.y, b.y);
  return {x, y, std::max(a.maxX(), b.maxX()) - x, std::max(a.maxY(), b.maxY()) - y};
}

}  // namespace

// Declaration order matters here: `layout_` exists before any child, and the rows are made before
// the fades, menu and button parented to them.
EnhancementSection::EnhancementSection(CameraEnhancementModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      layout_(enhancementSectionLayout(QFontMetricsF(resetFont()).horizontalAdvance(kResetText))),
      switch_(new SwitchToggle(this)),
      sliderRow_(new QWidget(this)),
      presetRow_(new QWidget(this)),
      sliderFade_(new QGraphicsOpacityEffect(sliderRow_)),
      presetFade_(new QGraphicsOpacityEffect(presetRow_)),
      presetMenu_(new PresetPopUp(presetRow_)),
      reset_(new ResetButton(presetRow_)) {
  // Qt does not clear the background first, so the panel's gradient painted by the parent shows
  // through.
  setAttribute(Qt::WA_NoSystemBackground);
  // The switch sits on the dark panel: its off state is white at 18 %.
  QPalette palette = switch_->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  switch_->setPalette(palette);
  switch_->setFocusPolicy(Qt::NoFocus);
  // `toggled` also fires on `setChecked`, which is why `sync` blocks the switch while it sets the
  // state.
  QObject::connect(switch_, &QAbstractButton::toggled, this, [this](bool on) { model_.setIsEnabled(on); });

  // Each slider keeps no value of its own here: it reads and stores through the two closures, both
  // keyed by its entry's value selector.
  for (std::size_t i = 0; i < sliders_.size(); ++i) {
    const EnhancementSlider& s = kEnhancementSliders[i];
    sliders_[i] = new CompactSlider(
        s.label, s.scale, [this, v = s.value] { return enhancementValue(model_, v); },
        [this, v = s.value](double x) { setEnhancementValue(model_, v, x); }, sliderRow_);
  }
  // `activated` comes only from the user picking an item; the index maps to the preset through the
  // same list order the menu was filled in. The bounds check drops -1 and out-of-range indices.
  QObject::connect(presetMenu_, &QComboBox::activated, this, [this](int index) {
    if (index >= 0 && static_cast<std::size_t>(index) < kAllCameraPresets.size())
      model_.setPreset(kAllCameraPresets[static_cast<std::size_t>(index)]);
  });
  reset_->setAction([this] { resetEnhancements(model_); });

  // The opacity is set once; dimming only switches the effects on and off.
  for (QGraphicsOpacityEffect* fade : {sliderFade_, presetFade_}) fade->setOpacity(kDimmedControlsOpacity);
  sliderRow_->setGraphicsEffect(sliderFade_);
  presetRow_->setGraphicsEffect(presetFade_);
  place();
  sync();
}

void EnhancementSection::place() {
  const QPointF origin(kLeft, kTop);
  switch_->setGeometry(placed(layout_.toggle, origin));
  // The row's rectangle is the union of all slider rectangles, starting from the first.
  Rect row = layout_.sliders.front();
  for (const Rect& r : layout_.sliders) row = united(row, r);
  const QRect rowRect = placed(row, origin);
  sliderRow_->setGeometry(rowRect);
  for (std::size_t i = 0; i < sliders_.size(); ++i)
    sliders_[i]->setColumnGeometry(placed(layout_.sliders[i], origin + QPointF(rowRect.topLeft())));
  const QRect presetRect = placed(united(layout_.popUp, layout_.reset), origin);
  presetRow_->setGeometry(presetRect);
  presetMenu_->setGeometry(placed(layout_.popUp, origin + QPointF(presetRect.topLeft())));
  reset_->setGeometry(placed(layout_.reset, origin + QPointF(presetRect.topLeft())));
}

double EnhancementSection::controlsOpacity() const {
  // A disabled effect draws nothing, so the controls show at full opacity.
  return sliderFade_->isEnabled() ? sliderFade_->opacity() : 1.0;
}

void EnhancementSection::setDimmed(bool dimmed) {
  // Both rows dim together; the switch is outside them and stays at full opacity.
  sliderFade_->setEnabled(dimmed);
  presetFade_->setEnabled(dimmed);
  // Not disabled widgets: they would draw differently. The pointer passes through instead;
  // a row that lets it through hides its children from it too.
  for (QWidget* row : {sliderRow_, presetRow_}) row->setAttribute(Qt::WA_TransparentForMouseEvents, dimmed);
}

void EnhancementSection::sync() {
  const bool on = model_.isEnabled()();
  {
    // The blocker's scope ends here, so the switch emits again for user clicks.
    const QSignalBlocker block(switch_);
    switch_->setChecked(on);
  }
  presetMenu_->showPreset(model_.preset()());
  // Only the comparison is used: the opacity actually drawn is the constant set in the
  // constructor.
  setDimmed(enhancementControlsOpacity(on) < 1);
  // Sliders read the model through their getters, so a repaint is enough to show new values.
  for (CompactSlider* s : sliders_) s->update();
  update();
}

void EnhancementSection::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(systemFontAt(kEnhancementHeaderPoints, QFont::DemiBold));
  p.setPen(toQColor(withOpacity(kWhite, kEnhancementHeaderOpacity)));
  const Rect& t = layout_.headerText;
  // The header rectangle is in panel coordinates; subtracting the section origin places it in this
  // widget.
  p.drawText(QRectF(t.x - kLeft, t.y - kTop, t.width, t.height), Qt::AlignLeft | Qt::AlignVCenter, "Enhancements");
}

}  // namespace cw
