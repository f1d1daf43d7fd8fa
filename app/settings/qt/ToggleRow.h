// ToggleRow: an optional leading symbol (14 pt, tinted), the title, and a small switch bound
// to a Boolean; an optional description goes below. 8 points between the line's parts.
//
//   new ToggleRow("Click-through", std::nullopt, std::nullopt, QColor(), binding);
//   new ToggleRow("Eyeline", description, std::string("video.fill"), Qt::green, binding);
//
// Main thread only.
#pragma once

#include <QColor>
#include <QWidget>
#include <optional>
#include <string>

#include "app/settings/Binding.h"
#include "app/settings/qt/SymbolView.h"
#include "app/widgets/qt/SwitchToggle.h"

namespace cw {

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
