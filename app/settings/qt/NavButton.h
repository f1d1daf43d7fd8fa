// NavButton: one sidebar row: the tab's symbol in a 16-point frame, its title, and, while the
// row is disabled, an orange exclamation mark at the right. The selected row sits on an
// accent-tinted rounded rectangle. A disabled row is dimmed but still clickable, and says
// why in its help text. 8 points of margin left and right lie outside the clickable area.
//
//   auto* row = new NavButton(NavItem::script);
//   row->setState(selected, disabled);
//   connect(row, &QAbstractButton::clicked, ...);
//
// Main thread only.
#pragma once

#include <QAbstractButton>

#include "app/settings/NavItem.h"
#include "app/settings/SettingsNavigation.h"

namespace cw {

inline constexpr int kSidebarWidth = 168;     // points
inline constexpr int kNavButtonMargin = 8;    // outside the button, left and right
inline constexpr int kNavButtonPaddingX = 12;
inline constexpr int kNavButtonPaddingY = 7;

class NavButton final : public QAbstractButton {
 public:
  explicit NavButton(NavItem item, QWidget* parent = nullptr);

  [[nodiscard]] NavItem item() const { return item_; }
  [[nodiscard]] const NavButtonLook& look() const { return look_; }
  void setState(NavItem selected, bool isDisabled);

  [[nodiscard]] QSize sizeHint() const override;
  // The rounded rectangle: the clickable area.
  [[nodiscard]] QRect buttonRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  [[nodiscard]] bool hitButton(const QPoint& pos) const override;

 private:
  NavItem item_;
  NavButtonLook look_;
};

}  // namespace cw
