// PickerRow: a title and a pop-up menu (at most 200 points wide) bound to a text; each item
// is shown by its label and selects its tag. An optional description goes below.
//
//   new PickerRow("Display", std::nullopt, binding, {{"Automatic", "0"}, {"Built-in", "1"}});
//
// Main thread only.
#pragma once

#include <QComboBox>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/Binding.h"

namespace cw {

inline constexpr int kPickerMaxWidth = 200;  // points

struct PickerItem {
  QString label;
  std::string tag;
};

class PickerRow final : public QWidget {
 public:
  PickerRow(const QString& title, const std::optional<QString>& description, Binding<std::string> selection,
            std::vector<PickerItem> items, QWidget* parent = nullptr);

  [[nodiscard]] QComboBox& picker() const { return *picker_; }

 private:
  void display(const std::string& tag);

  Binding<std::string> binding_;
  std::vector<PickerItem> items_;
  QComboBox* picker_;
  Cancellable changes_;
};

}  // namespace cw
