// ToggleRow: an optional leading symbol (14 pt, tinted), the title, and a small switch bound
// to a Boolean; an optional description goes below. 8 points between the line's parts.
//
//   new ToggleRow("Click-through", std::nullopt, std::nullopt, QColor(), binding);
//   new ToggleRow("Eyeline", description, std::string("video.fill"), Qt::green, binding);
//
// Main thread only.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QWidget>
#include <optional>
#include <string>

#include "app/settings/Binding.h"
#include "app/settings/qt/SymbolView.h"

namespace cw {

// A switch in the mini size: a pill with a knob, accent-filled when on.
class SwitchToggle final : public QAbstractButton {
 public:
  explicit SwitchToggle(QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class ToggleRow final : public QWidget {
 public:
  ToggleRow(const QString& title, const std::optional<QString>& description,
            const std::optional<std::string>& leadingSystemImage, const QColor& leadingImageTint,
            Binding<bool> isOn, QWidget* parent = nullptr);

  [[nodiscard]] SwitchToggle& toggle() const { return *switch_; }
  // None without a leading symbol.
  [[nodiscard]] SymbolView* leadingSymbol() const { return symbol_; }

 private:
  Binding<bool> binding_;
  SwitchToggle* switch_;
  SymbolView* symbol_ = nullptr;
  Cancellable changes_;
};

}  // namespace cw
