// ContentView: the settings window's content: the 168-point sidebar (title, one row per tab
// with two gaps, "Reset to Defaults" at the bottom), a divider, and the detail area showing
// the selected tab's view, anchored top-left. The tab's view is made anew on every selection.
// Coming on screen refreshes the camera extension's state; hiding ends a key capture in
// progress. The reset button asks for confirmation first.
//
//   auto* content = new ContentView(services);      // starts on "Panel"
//   settingsWindow.setContent(content);
//
// Main thread only.
#pragma once

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>
#include <vector>

#include "app/settings/NavItem.h"
#include "app/settings/SettingsNavigation.h"
#include "app/settings/qt/NavButton.h"
#include "app/settings/qt/SettingsServices.h"
#include "app/settings/qt/SettingsTabFactory.h"

namespace cw {

inline constexpr int kContentMinWidth = 800;   // points
inline constexpr int kContentMinHeight = 540;  // points

// Holds one view at its top-left corner.
class DetailArea final : public QWidget {
 public:
  explicit DetailArea(QWidget* parent = nullptr) : QWidget(parent) {}
  void setView(QWidget* view);
  [[nodiscard]] QWidget* view() const { return view_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();
  QWidget* view_ = nullptr;
};

class ContentView final : public QWidget {
 public:
  explicit ContentView(SettingsServices services, SettingsTabFactory tabs = defaultSettingsTabs(),
                       QWidget* parent = nullptr);
  ~ContentView() override;

  [[nodiscard]] SettingsNavigation& navigation() const { return *navigation_; }
  [[nodiscard]] QWidget* currentTab() const { return detail_->view(); }
  [[nodiscard]] DetailArea& detailArea() const { return *detail_; }
  [[nodiscard]] NavButton& navButton(NavItem item) const { return *buttons_[static_cast<std::size_t>(item)]; }
  // The eleven sidebar entries in order: a NavButton or a gap's divider.
  [[nodiscard]] const std::vector<QWidget*>& sidebarRows() const { return rows_; }
  [[nodiscard]] QAbstractButton& resetButton() const { return *reset_; }
  // While the confirmation is shown.
  [[nodiscard]] QMessageBox* resetDialog() const { return dialog_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void showTab(NavItem tab);
  void refreshRows(NavItem selected, bool extensionInstalled);
  void openResetDialog();

  SettingsServices services_;
  SettingsTabFactory tabs_;
  std::unique_ptr<SettingsNavigation> navigation_;
  Subject<Unit> hidden_;
  DetailArea* detail_;
  std::array<NavButton*, kNavItemCount> buttons_{};
  std::vector<QWidget*> rows_;
  QAbstractButton* reset_;
  QPointer<QMessageBox> dialog_;
  CancellableBag tokens_;
};

}  // namespace cw
