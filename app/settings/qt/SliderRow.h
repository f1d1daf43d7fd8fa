// SliderRow and CompactSliderRow: a continuous slider over a closed range bound to a number,
// with the title and the value text on one line. The value text is the bound value (or its
// transform, which changes only the text) written with a printf-style format in the C locale.
// The slider's ends write exactly the range's ends.
//
// SliderRow: 13 pt title, 11 pt monospaced value text in at least 48 points, an optional
// description, 3 points between lines, 8 above and below. CompactSliderRow: 12 pt title, 10 pt
// value text with no reserved width, 2 points between lines, no padding, no description.
//
//   new SliderRow("Opacity", std::nullopt, bindPublished(model.opacity(), set), 0, 1, "%.0f%%",
//                 [](double v) { return v * 100; });
//
// Main thread only.
#pragma once

#include <QLabel>
#include <QSlider>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "app/settings/Binding.h"
#include "app/settings/SliderScale.h"
#include "app/settings/ValueFormat.h"

namespace cw {

inline constexpr int kSliderValueMinWidth = 48;  // points

class SliderRowBase : public QWidget {
 public:
  [[nodiscard]] QSlider& slider() const { return *slider_; }
  [[nodiscard]] QLabel& valueLabel() const { return *value_; }
  [[nodiscard]] QLabel& titleLabel() const { return *title_; }
  [[nodiscard]] QString valueText() const { return value_->text(); }

 protected:
  struct Look {
    double titlePoints;
    double valuePoints;
    int valueMinWidth;
    int spacing;
    int verticalPadding;
  };
  SliderRowBase(const QString& title, const std::optional<QString>& description, Binding<double> value, double lower,
                double upper, const std::string& format, std::function<double(double)> displayTransform,
                const Look& look, QWidget* parent);

 private:
  void display(double value);

  Binding<double> binding_;
  SliderScale scale_;
  std::optional<ValueFormat> format_;
  std::function<double(double)> transform_;
  QLabel* title_;
  QLabel* value_;
  QSlider* slider_;
  Cancellable changes_;
};

class SliderRow final : public SliderRowBase {
 public:
  SliderRow(const QString& title, const std::optional<QString>& description, Binding<double> value, double lower,
            double upper, const std::string& format, std::function<double(double)> displayTransform = {},
            QWidget* parent = nullptr);
};

class CompactSliderRow final : public SliderRowBase {
 public:
  CompactSliderRow(const QString& title, Binding<double> value, double lower, double upper, const std::string& format,
                   std::function<double(double)> displayTransform = {}, QWidget* parent = nullptr);
};

}  // namespace cw
