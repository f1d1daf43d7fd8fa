// UpdatesTab: the settings tab of the update check and the application's details: "Check for
// Updates" (disabled with a spinner while a check runs), "Last checked: …", the status line
// (UpdateStatusLine decides), automatic checking, then the version, the support address with
// its copy button and "Copied!", and the product page.
//
//   auto* tab = new UpdatesTab(checker, clipboard, workspace, mainQueue);
//
// Main thread only.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <memory>

#include "app/settings/SupportEmailCopy.h"
#include "app/settings/UpdateChecker.h"
#include "app/settings/qt/BusyIndicator.h"
#include "app/settings/qt/ProminentButton.h"
#include "app/settings/qt/TabScrollView.h"
#include "platform/foundation/CoalescedSync.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/CursorStack.h"
#include "platform/ui/Workspace.h"

namespace cw {

// A plain button that pushes the pointing-hand cursor while the pointer is over it, and pops
// it when the pointer leaves or the button hides or goes away.
class PointingHandButton final : public QToolButton {
 public:
  explicit PointingHandButton(QWidget* parent = nullptr);
  ~PointingHandButton() override;

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void popCursor();
  CursorStack::Token cursor_ = CursorStack::kNoToken;
};

class UpdatesTab final : public TabScrollView {
 public:
  UpdatesTab(UpdateChecker& checker, Clipboard& clipboard, Workspace& workspace, Scheduler& mainQueue,
             QWidget* parent = nullptr);
  ~UpdatesTab() override;

  void checkForUpdatesAction();
  void copySupportEmail();
  [[nodiscard]] const SupportEmailCopy& emailCopy() const { return *copy_; }

  [[nodiscard]] QPushButton& checkButton() const { return *check_; }
  [[nodiscard]] BusyIndicator& spinner() const { return *spinner_; }
  [[nodiscard]] QLabel& lastChecked() const { return *lastChecked_; }
  [[nodiscard]] QWidget& availableLine() const { return *available_; }
  [[nodiscard]] QLabel& availableText() const { return *availableText_; }
  [[nodiscard]] QLabel& notes() const { return *notes_; }
  [[nodiscard]] ProminentButton& downloadButton() const { return *download_; }
  [[nodiscard]] QWidget& upToDateLine() const { return *upToDate_; }
  [[nodiscard]] QLabel& upToDateText() const { return *upToDateText_; }
  [[nodiscard]] QWidget& failedLine() const { return *failed_; }
  [[nodiscard]] QCheckBox& autoCheck() const { return *autoCheck_; }
  [[nodiscard]] QLabel& versionLine() const { return *version_; }
  [[nodiscard]] QLabel& supportText() const { return *support_; }
  [[nodiscard]] PointingHandButton& copyButton() const { return *copyButton_; }
  [[nodiscard]] QLabel& copiedText() const { return *copied_; }
  [[nodiscard]] PointingHandButton& webLink() const { return *web_; }

 private:
  void sync();
  void showCopied(bool copied);

  UpdateChecker& checker_;
  Workspace& workspace_;
  std::unique_ptr<SupportEmailCopy> copy_;
  CoalescedSync sync_;
  QPushButton* check_;
  BusyIndicator* spinner_;
  QLabel* lastChecked_;
  QWidget* available_;
  QLabel* availableText_;
  QLabel* notes_;
  ProminentButton* download_;
  QWidget* upToDate_;
  QLabel* upToDateText_;
  QWidget* failed_;
  QCheckBox* autoCheck_;
  QLabel* version_;
  QLabel* support_;
  PointingHandButton* copyButton_;
  QLabel* copied_;
  PointingHandButton* web_;
  CancellableBag tokens_;
};

}  // namespace cw
