// RemoteTab: the settings tab that starts and stops the phone remote's server and pairs a
// phone with it: the status line with its dot, the address and the Start/Stop button; while
// ready, the connected phones and the "Pair a Phone" section with the QR code of the address
// and "Copy URL"; after an error, help about the firewall. Everything follows the server's
// published status, count and address (RemoteTabLook decides what shows).
//
//   auto* tab = new RemoteTab(server, clipboard);
//
// Main thread only.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "app/remote/TeleprompterRemoteServer.h"
#include "app/settings/qt/BusyIndicator.h"
#include "app/settings/qt/ProminentButton.h"
#include "app/settings/qt/QRCodeView.h"
#include "app/settings/qt/SettingsSection.h"
#include "app/settings/qt/StatusDot.h"
#include "app/settings/qt/TabScrollView.h"
#include "platform/foundation/Observable.h"
#include "platform/ui/Clipboard.h"

namespace cw {

class RemoteTab final : public TabScrollView {
 public:
  RemoteTab(TeleprompterRemoteServer& server, Clipboard& clipboard, QWidget* parent = nullptr);
  ~RemoteTab() override;

  // The Start/Stop button's action: start from stopped or an error, else stop.
  void toggleServer();
  // "Copy URL": the server's address on the clipboard, without a confirmation.
  void copyURL();

  [[nodiscard]] StatusDot& statusDot() const { return *dot_; }
  [[nodiscard]] QLabel& statusText() const { return *statusText_; }
  [[nodiscard]] QLabel& secondLine() const { return *secondLine_; }
  [[nodiscard]] BusyIndicator& spinner() const { return *spinner_; }
  [[nodiscard]] ProminentButton& toggleButton() const { return *toggle_; }
  [[nodiscard]] QWidget& deviceRow() const { return *deviceRow_; }
  [[nodiscard]] QLabel& countText() const { return *countText_; }
  [[nodiscard]] StatusDot& countDot() const { return *countDot_; }
  [[nodiscard]] QWidget& firewallHelp() const { return *firewallHelp_; }
  [[nodiscard]] SettingsSection& pairSection() const { return *pairSection_; }
  [[nodiscard]] QRCodeView& qrCode() const { return *qrCode_; }
  [[nodiscard]] QPushButton& copyButton() const { return *copy_; }

 private:
  void refresh(const ServerStatus& status, const std::optional<std::string>& url, int count);

  TeleprompterRemoteServer& server_;
  Clipboard& clipboard_;
  StatusDot* dot_;
  QLabel* statusText_;
  QLabel* secondLine_;
  BusyIndicator* spinner_;
  ProminentButton* toggle_;
  QWidget* deviceDivider_;
  QWidget* deviceRow_;
  QLabel* countText_;
  StatusDot* countDot_;
  QWidget* helpDivider_;
  QWidget* firewallHelp_;
  SettingsSection* pairSection_;
  QRCodeView* qrCode_;
  QPushButton* copy_;
  CancellableBag tokens_;
};

}  // namespace cw
