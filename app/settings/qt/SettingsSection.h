// SettingsSection: a group of rows in a bordered box: an optional heading (12 pt medium,
// secondary) above a box padded 12 points (8 when compact) on the window's background, with
// a 1-point rounded border (radius 8) in the secondary colour at 20%.
//
//   auto* section = new SettingsSection("Appearance", false);
//   section->addRow(new SliderRow(...));
//
// Main thread only.
#pragma once

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <optional>

namespace cw {

class SettingsSectionBox final : public QWidget {
 public:
  explicit SettingsSectionBox(QWidget* parent = nullptr) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class SettingsSection final : public QWidget {
 public:
  SettingsSection(const std::optional<QString>& title, bool compact, QWidget* parent = nullptr);

  void addRow(QWidget* row);
  // None without a title.
  [[nodiscard]] QLabel* heading() const { return heading_; }
  [[nodiscard]] SettingsSectionBox& box() const { return *box_; }
  [[nodiscard]] QVBoxLayout& rows() const { return *rows_; }

 private:
  QLabel* heading_ = nullptr;
  SettingsSectionBox* box_;
  QVBoxLayout* rows_;
};

}  // namespace cw
