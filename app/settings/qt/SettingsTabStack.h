// SettingsTabStack: the container of a tab's views: top to bottom, aligned to the leading
// edge, 14 points apart, padded 20 points on every side.
//
//   auto* stack = new SettingsTabStack;
//   stack->addView(new TabHeader("Font", ""));
//   stack->addView(section);
//
// Main thread only.
#pragma once

#include <QVBoxLayout>
#include <QWidget>

namespace cw {

inline constexpr int kTabStackSpacing = 14;  // points
inline constexpr int kTabStackPadding = 20;  // points

class SettingsTabStack final : public QWidget {
 public:
  explicit SettingsTabStack(QWidget* parent = nullptr);
  void addView(QWidget* view);
  [[nodiscard]] QVBoxLayout& stack() const { return *layout_; }

 private:
  QVBoxLayout* layout_;
};

}  // namespace cw
