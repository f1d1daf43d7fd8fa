/*
 * Builds a switch row and keeps it in step with a Boolean binding in both directions: the switch's
 * toggled signal writes the binding, and the binding's watcher sets the switch.
 */
#include "app/settings/qt/ToggleRow.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/settings/qt/LabelDescription.h"
#include "app/settings/qt/SettingsStyle.h"

namespace cw {

ToggleRow::ToggleRow(const QString& title, const std::optional<QString>& description,
                     const std::optional<std::string>& leadingSystemImage, const QColor& leadingImageTint,
                     Binding<bool> isOn, QWidget* parent)
    : QWidget(parent), binding_(std::move(isOn)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 8, 0, 8);
  layout->setSpacing(2);
  auto* line = new QHBoxLayout;
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  if (leadingSystemImage) {
    symbol_ = new SymbolView(*leadingSystemImage, 14, leadingImageTint, this);
    line->addWidget(symbol_);
  }
  line->addWidget(plainLabel(title, settingsFont(13), SettingsColor::primaryText, this));
  line->addStretch(1);
  switch_ = new SwitchToggle(this);
  line->addWidget(switch_);
  layout->addLayout(line);
  if (description) layout->addWidget(new LabelDescription(*description, this));

  // The first value is applied before the toggled connection exists, so building the row never
  // writes the binding back.
  switch_->setChecked(binding_.get());
  QObject::connect(switch_, &QAbstractButton::toggled, this, [this](bool on) { binding_.set(on); });
  changes_ = binding_.watch([this](const bool& on) {
    // Blocking the switch's signals while applying a value from the binding keeps the toggled
    // handler from echoing that same value back into the binding.
    const QSignalBlocker block(switch_);
    switch_->setChecked(on);
  });
}

}  // namespace cw
