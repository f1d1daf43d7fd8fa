// ColorRow: a title and a colour well bound to a colour; the well opens the colour chooser,
// with an opacity control exactly when `supportsOpacity` is true. An optional description
// goes below.
//
//   new ColorRow("Text colour", std::nullopt, false, binding);
//
// Main thread only.
#pragma once

#include <QPushButton>
#include <QWidget>
#include <optional>

#include "app/model/RGBAColor.h"
#include "app/settings/Binding.h"

namespace cw {

class ColorWell final : public QPushButton {
 public:
  explicit ColorWell(QWidget* parent = nullptr);
  void setColor(const QColor& color);
  [[nodiscard]] QColor color() const { return color_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_;
};

class ColorRow final : public QWidget {
 public:
  ColorRow(const QString& title, const std::optional<QString>& description, bool supportsOpacity,
           Binding<RGBAColor> selection, QWidget* parent = nullptr);

  [[nodiscard]] ColorWell& well() const { return *well_; }
  [[nodiscard]] bool supportsOpacity() const { return supportsOpacity_; }
  // What the chooser gives back: written into the binding (opacity kept at 1 without an
  // opacity control).
  void choose(const QColor& color);

 private:
  Binding<RGBAColor> binding_;
  bool supportsOpacity_;
  ColorWell* well_;
  Cancellable changes_;
};

}  // namespace cw
