/*
 * Draws a vertical mini-slider: label, track, fill, knob and value text painted in one widget.
 * Pointer input arrives through a child widget that covers the track plus the knob's overhang. The
 * child forwards hover changes, left-button presses and moves as y coordinates, and releases,
 * through three callbacks made in the constructor. The slider turns y into a value with its scale,
 * writes it through the setter and repaints. Fill, knob and value text are computed on each call
 * from trackArea and the getter's current value.
 */
#include "app/capture/panel/qt/CompactSlider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>

#include "app/widgets/ViewStyle.h"
#include "app/widgets/qt/ViewColor.h"
#include "platform/ui/PaintedWidget.h"
#include "platform/ui/ResolvedFont.h"

namespace cw {
namespace {

// Covers the track area; it draws nothing (the slider draws the knob, which reaches past the
// area) and hands its pointer to the slider.
class TrackArea final : public PaintedWidget {
 public:
  // Hover changes repaint the slider so the knob can change size; presses and moves report y in
  // this widget's coordinates; release ends the drag.
  TrackArea(QWidget* parent, std::function<void()> hovered, std::function<void(double)> drag,
            std::function<void()> release)
      : PaintedWidget(parent), hovered_(std::move(hovered)), drag_(std::move(drag)), release_(std::move(release)) {
    setHoverCursor(Qt::PointingHandCursor);
    // Nothing is filled behind this widget, so the slider's painting beneath it shows through.
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  void hoverChanged(bool) override { hovered_(); }
  void mousePressEvent(QMouseEvent* event) override {
    // Other buttons go to QWidget's default handling, which leaves the event unaccepted.
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    event->accept();
    drag_(event->position().y());
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    // Moves count only while the left button is held. `buttons()` gives the held set, unlike
    // `button()`, which is the button that changed.
    if (!(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
    event->accept();
    drag_(event->position().y());
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    event->accept();
    release_();
  }

 private:
  std::function<void()> hovered_;
  std::function<void(double)> drag_;
  std::function<void()> release_;
};

void fillRoundedRect(QPainter& p, const QRectF& r, double radius, const QColor& color) {
  // A zero-height fill, as at the lower end, draws nothing.
  if (r.isEmpty()) return;
  // The radius is capped at half the shorter side, so a narrow bar draws as a pill.
  const double rr = std::min({radius, r.width() / 2, r.height() / 2});
  QPainterPath path;
  path.addRoundedRect(r, rr, rr);
  p.fillPath(path, color);
}

// The knob reaches past the track area: at the lower end its centre sits on the bottom edge,
// at the upper end the grown knob stands 6 points above the top. The pointer area covers it.
constexpr double kKnobReachAbove = kSliderKnobActiveDiameter - kSliderKnobLiftCut;
constexpr double kKnobReachBelow = kSliderKnobLiftCut;

}  // namespace

// The track area is a Qt child created in the initializer. It captures `this` and is destroyed
// with the slider.
CompactSlider::CompactSlider(std::string label, CompactSliderScale scale, std::function<double()> get,
                             std::function<void(double)> set, QWidget* parent)
    : QWidget(parent),
      label_(std::move(label)),
      scale_(scale),
      get_(std::move(get)),
      set_(std::move(set)),
      area_(new TrackArea(
          this, [this] { update(); }, [this](double y) { dragTo(y); }, [this] { endDrag(); })) {
  setAttribute(Qt::WA_NoSystemBackground);
  // Places the pointer area for the initial size; later changes re-place it through resizeEvent or
  // setColumnGeometry.
  placeArea();
}

bool CompactSlider::isHovering() const { return area_->isHovering(); }

QWidget& CompactSlider::trackAreaWidget() const { return *area_; }

QRectF CompactSlider::trackArea() const {
  // Below the label and one column spacing, full width, with a fixed height.
  return {0, kSliderLabelHeight + kSliderColumnSpacing, static_cast<double>(width()), kCompactSliderHeight};
}

QRectF CompactSlider::fillRect() const {
  const QRectF area = trackArea();
  const double h = scale_.fillHeight(value(), area.height());
  // Centred horizontally, the fill grows up from the track's bottom by the scale's fill height for
  // the current value.
  return {area.center().x() - kSliderTrackWidth / 2, area.bottom() - h, kSliderTrackWidth, h};
}

QRectF CompactSlider::knobRect() const {
  const QRectF area = trackArea();
  // The knob stays large while dragging, even after the pointer has left the area.
  const double d = CompactSliderScale::knobDiameter(isHovering() || dragging_);
  const double bottom = area.bottom() - scale_.knobLift(value(), area.height());
  return {area.center().x() - d / 2, bottom - d, d, d};
}

QRectF CompactSlider::pointerArea() const {
  // The top edge moves up by the knob's reach above and the bottom edge down by its reach below.
  return trackArea().adjusted(0, -kKnobReachAbove, 0, kKnobReachBelow);
}

// toAlignedRect rounds outward to whole pixels, so the child covers at least the fractional area.
void CompactSlider::placeArea() { area_->setGeometry(pointerArea().toAlignedRect()); }

void CompactSlider::setColumnGeometry(const QRect& rect) {
  // A hidden widget gets its resize event only when shown, so the area is placed here at once as
  // well.
  setGeometry(rect);
  placeArea();
}

void CompactSlider::resizeEvent(QResizeEvent*) { placeArea(); }

void CompactSlider::dragTo(double y) {
  dragging_ = true;
  // `y` is measured in the pointer area, which starts above the track area.
  const double inTrack = y + area_->y() - trackArea().top();
  // If the pointer area starts 10 points above the track, y = 10 gives inTrack = 0, the track's
  // top. If valueAt gives nothing, nothing is written, but the slider still repaints.
  if (auto v = scale_.valueAt(inTrack, trackArea().height()); v && set_) set_(*v);
  update();
}

void CompactSlider::endDrag() {
  // Once the flag is clear, knobRect follows hover alone, so the knob shrinks if the pointer has
  // left.
  dragging_ = false;
  update();
}

void CompactSlider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double w = width();

  p.setFont(monospacedFontAt(kSliderLabelPoints, QFont::Bold));
  p.setPen(toQColor(withOpacity(kWhite, kSliderLabelOpacity)));
  p.drawText(QRectF(0, 0, w, kSliderLabelHeight), Qt::AlignCenter, QString::fromStdString(label_));

  const QRectF area = trackArea();
  // The whole track is painted first, then the fill over it with the same radius.
  fillRoundedRect(p, QRectF(area.center().x() - kSliderTrackWidth / 2, area.top(), kSliderTrackWidth, area.height()),
                  kSliderTrackCornerRadius, toQColor(withOpacity(kWhite, kSliderTrackOpacity)));
  fillRoundedRect(p, fillRect(), kSliderTrackCornerRadius, toQColor(withOpacity(kWhite, kSliderFillOpacity)));

  const QRectF knob = knobRect();
  // The shadow: a soft disc 1 point lower, fading out over its 2-point radius.
  const QPointF shadowCentre = knob.center() + QPointF(0, kSliderKnobShadowOffset);
  // For an 8-point knob and a 2-point shadow radius: outer = 6. The shadow stays solid out to 3
  // (stop 0.5) and turns transparent at 6.
  const double outer = knob.width() / 2 + kSliderKnobShadowRadius;
  QRadialGradient shadow(shadowCentre, outer);
  shadow.setColorAt(0, toQColor(withOpacity(RGBAColor::black(), kSliderKnobShadowOpacity)));
  shadow.setColorAt((knob.width() / 2 - kSliderKnobShadowRadius / 2) / outer,
                    toQColor(withOpacity(RGBAColor::black(), kSliderKnobShadowOpacity)));
  shadow.setColorAt(1, Qt::transparent);
  // No outlines are drawn. The white knob goes on top and covers the shadow's solid centre.
  p.setPen(Qt::NoPen);
  p.setBrush(shadow);
  p.drawEllipse(shadowCentre, outer, outer);
  p.setBrush(Qt::white);
  p.drawEllipse(knob);

  p.setFont(monospacedFontAt(kSliderValuePoints, QFont::Medium));
  p.setPen(toQColor(withOpacity(kWhite, kSliderValueOpacity)));
  // The value text sits one column spacing below the track.
  p.drawText(QRectF(0, area.bottom() + kSliderColumnSpacing, w, kSliderValueHeight), Qt::AlignCenter,
             QString::fromStdString(valueText()));
}

}  // namespace cw
