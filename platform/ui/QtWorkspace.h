// QtWorkspace: addresses through QDesktopServices; files revealed through the file manager's
// D-Bus interface (org.freedesktop.FileManager1.ShowItems), else by opening the file's folder.
// System Settings addresses ("x-apple.systempreferences:...") have no counterpart here: they
// are logged and reported as not opened.
//
//   QtWorkspace workspace;                                  // session bus, desktop handlers
//   QtWorkspace forTests(bus, [&](const QUrl& u) { opened.push_back(u); return true; });
#pragma once

#include <functional>
#include <memory>

#include <QDBusConnection>
#include <QObject>
#include <QUrl>

#include "platform/ui/Workspace.h"

namespace cw {

class QtWorkspace final : public Workspace {
 public:
  // Hands an address to its handler; true when one took it. Main thread.
  using Launcher = std::function<bool(const QUrl&)>;
  static constexpr int kRevealTimeoutMs = 5000;

  // Main thread. Defaults: the session bus and QDesktopServices::openUrl.
  QtWorkspace();
  QtWorkspace(QDBusConnection bus, Launcher launcher);
  ~QtWorkspace() override;
  QtWorkspace(const QtWorkspace&) = delete;
  QtWorkspace& operator=(const QtWorkspace&) = delete;

  bool openURL(const std::string& url) override;
  // Asynchronous: when the file manager does not answer (no such service, an error, or no
  // answer within kRevealTimeoutMs) the folder is opened instead. An answer that comes after
  // this object is gone is dropped.
  void revealFile(const std::string& path) override;

 private:
  QDBusConnection bus_;
  Launcher launcher_;
  std::unique_ptr<QObject> pending_;  // parent of the calls still waiting for an answer
};

}  // namespace cw
