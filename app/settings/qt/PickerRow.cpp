/*
 * Builds a labelled combo box whose items map by position onto items_, and keeps it in step with a
 * string binding in both directions. A user's choice sets the chosen item's tag, and each value
 * the binding reports is shown through display.
 */
#include "app/settings/qt/PickerRow.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/settings/qt/LabelDescription.h"
#include "app/settings/qt/SettingsStyle.h"
#include "app/widgets/qt/WheelOnlyWithFocus.h"

namespace cw {

PickerRow::PickerRow(const QString& title, const std::optional<QString>& description, Binding<std::string> selection,
                     std::vector<PickerItem> items, QWidget* parent)
    : QWidget(parent), binding_(std::move(selection)), items_(std::move(items)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 8, 0, 8);
  layout->setSpacing(2);
  auto* line = new QHBoxLayout;
  line->setContentsMargins(0, 0, 0, 0);
  line->addWidget(plainLabel(title, settingsFont(13), SettingsColor::primaryText, this));
  line->addStretch(1);
  picker_ = new QComboBox(this);
  picker_->setMaximumWidth(kPickerMaxWidth);
  wheelOnlyWithFocus(*picker_);
  for (const PickerItem& item : items_) picker_->addItem(item.label);
  line->addWidget(picker_);
  layout->addLayout(line);
  if (description) layout->addWidget(new LabelDescription(*description, this));

  // The initial value is shown before the activated connection and the watch exist, so it triggers
  // no write back.
  display(binding_.get());
  QObject::connect(picker_, &QComboBox::activated, this, [this](int index) {
    if (index >= 0 && static_cast<std::size_t>(index) < items_.size()) binding_.set(items_[index].tag);
  });
  // changes_ holds the watch for as long as the row exists.
  changes_ = binding_.watch([this](const std::string& tag) { display(tag); });
}

void PickerRow::display(const std::string& tag) {
  const QSignalBlocker block(picker_);
  int index = -1;
  // The loop has no break, so the last matching tag wins. An unknown tag leaves index -1, which
  // clears the selection: with tags {"0","1"}, the tag "2" shows nothing.
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i].tag == tag) index = static_cast<int>(i);
  picker_->setCurrentIndex(index);
}

}  // namespace cw
