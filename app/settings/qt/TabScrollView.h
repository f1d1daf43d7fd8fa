// TabScrollView: a tab's vertical scroll view around its SettingsTabStack, with the content
// at the top leading corner and the scroll bar shown when the content is taller.
//
//   auto* stack = new SettingsTabStack;
//   auto* tab = new TabScrollView(stack);
//
// Main thread only.
#pragma once

#include <QScrollArea>

#include "app/settings/qt/SettingsTabStack.h"

namespace cw {

class TabScrollView : public QScrollArea {
 public:
  explicit TabScrollView(SettingsTabStack* stack, QWidget* parent = nullptr);
  [[nodiscard]] SettingsTabStack& stack() const { return *stack_; }

 private:
  SettingsTabStack* stack_;
};

}  // namespace cw
