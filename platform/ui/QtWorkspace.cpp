/*
 * Opens addresses through the injected launcher and reveals files through the file manager over
 * the given D-Bus connection. openURL answers at once. revealFile sends an asynchronous ShowItems
 * call whose watcher is a child of pending_. When there is no bus or the call fails, it falls back
 * to the launcher on the file's folder.
 */
#include "platform/ui/QtWorkspace.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>

#include "platform/foundation/Log.h"

namespace cw {
namespace {
const Logger kWorkspaceLog(kAppLogSubsystem, "Workspace");
constexpr const char* kSystemSettingsScheme = "x-apple.systempreferences";
constexpr const char* kFileManagerService = "org.freedesktop.FileManager1";
constexpr const char* kFileManagerPath = "/org/freedesktop/FileManager1";
}  // namespace

QtWorkspace::QtWorkspace() : QtWorkspace(QDBusConnection::sessionBus(), &QDesktopServices::openUrl) {}

QtWorkspace::QtWorkspace(QDBusConnection bus, Launcher launcher)
    : bus_(std::move(bus)), launcher_(std::move(launcher)), pending_(std::make_unique<QObject>()) {}

QtWorkspace::~QtWorkspace() = default;

bool QtWorkspace::openURL(const std::string& url) {
  QUrl address(QString::fromStdString(url), QUrl::StrictMode);
  // StrictMode rejects malformed input. A bare path such as "notes.txt" parses but has no scheme,
  // so it is refused too.
  if (!address.isValid() || address.scheme().isEmpty()) {
    kWorkspaceLog.error("Cannot open \"" + url + "\": not a valid address");
    return false;
  }
  if (address.scheme().compare(kSystemSettingsScheme, Qt::CaseInsensitive) == 0) {
    kWorkspaceLog.info("Cannot open \"" + url + "\": System Settings addresses do not exist on this system");
    return false;
  }
  if (launcher_(address)) return true;
  kWorkspaceLog.error("Cannot open \"" + url + "\": no handler took it");
  return false;
}

void QtWorkspace::revealFile(const std::string& path) {
  QFileInfo file(QString::fromStdString(path));
  // absolutePath is the containing folder: "/home/u/a.txt" gives "/home/u".
  QUrl folder = QUrl::fromLocalFile(file.absolutePath());
  // The fallback holds its own copy of the launcher, so it never goes through this.
  Launcher launcher = launcher_;
  auto openFolder = [launcher, folder] {
    if (!launcher(folder)) kWorkspaceLog.error("Cannot open the folder \"" + folder.toLocalFile().toStdString() + "\"");
  };
  if (!bus_.isConnected()) {
    openFolder();
    return;
  }
  QDBusMessage call =
      QDBusMessage::createMethodCall(kFileManagerService, kFileManagerPath, kFileManagerService, "ShowItems");
  call << QStringList{QUrl::fromLocalFile(file.absoluteFilePath()).toString(QUrl::FullyEncoded)} << QString();
  // The watcher is parented to pending_, so it is deleted with this object and a late answer is
  // dropped. asyncCall's timeout turns no answer into an error.
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kRevealTimeoutMs), pending_.get());
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [openFolder](QDBusPendingCallWatcher* w) {
    if (w->isError()) openFolder();
    // Deleted later because the watcher is still emitting finished when this runs.
    w->deleteLater();
  });
}

}  // namespace cw
