// TabHeader: a settings tab's title (16 pt semibold) and, when not empty, its subtitle (12 pt,
// secondary) 2 points below; 4 points of space under the pair.
//
//   stack->addView(new TabHeader("Script", "Press 1–5 to load a slot into the teleprompter."));
//
// Main thread only.
#pragma once

#include <QLabel>
#include <QWidget>

namespace cw {

class TabHeader final : public QWidget {
 public:
  TabHeader(const QString& title, const QString& subtitle, QWidget* parent = nullptr);

  [[nodiscard]] QLabel& title() const { return *title_; }
  // None when the subtitle is empty.
  [[nodiscard]] QLabel* subtitle() const { return subtitle_; }

 private:
  QLabel* title_;
  QLabel* subtitle_ = nullptr;
};

}  // namespace cw
