// CompactSlider: the recording panel's vertical mini-slider: a label, an 80-point track area
// and the value text, one above the other. The track area draws the track, the fill from the
// bottom and the knob at the fill's top; the knob grows from 8 to 10 points while the pointer
// is over the area or drags. The whole track area, and the knob where it reaches past it,
// reacts to the pointer: entering it pushes the pointing-hand cursor (popped on leaving,
// hiding or going away), and a press or drag in it writes the value at the pointer's height
// through `set`.
//
//   CompactSlider slider("B", {-0.5, 0.5}, [&] { return m.brightness()(); },
//                        [&](double v) { m.setBrightness(v); }, parent);
//
// Main thread only. The getter and setter must stay callable while the slider exists.
#pragma once

#include <QRectF>
#include <QWidget>
#include <functional>
#include <string>

#include "app/capture/panel/CompactSliderScale.h"

namespace cw {

class PaintedWidget;

class CompactSlider : public QWidget {
 public:
  CompactSlider(std::string label, CompactSliderScale scale, std::function<double()> get,
                std::function<void(double)> set, QWidget* parent = nullptr);

  // Places the column; its track area follows at once, shown or not.
  void setColumnGeometry(const QRect& rect);

  [[nodiscard]] const std::string& label() const { return label_; }
  [[nodiscard]] const CompactSliderScale& scale() const { return scale_; }
  [[nodiscard]] double value() const { return get_ ? get_() : scale_.lower; }
  [[nodiscard]] std::string valueText() const { return scale_.valueText(value()); }
  [[nodiscard]] bool isHovering() const;
  [[nodiscard]] bool isDragging() const { return dragging_; }
  // The track area in this widget's coordinates, and the widget that takes its pointer events
  // (over the track area and the knob's reach above and below it: pointerArea).
  [[nodiscard]] QRectF trackArea() const;
  [[nodiscard]] QRectF pointerArea() const;
  [[nodiscard]] QWidget& trackAreaWidget() const;

  // The knob as it is drawn now, in this widget's coordinates.
  [[nodiscard]] QRectF knobRect() const;
  [[nodiscard]] QRectF fillRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeArea();
  void dragTo(double y);
  void endDrag();

  std::string label_;
  CompactSliderScale scale_;
  std::function<double()> get_;
  std::function<void(double)> set_;
  PaintedWidget* area_;
  bool dragging_ = false;
};

}  // namespace cw
