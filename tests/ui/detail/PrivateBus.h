// PrivateBus: a D-Bus daemon of the test's own, with no activatable services, and a
// connection to it. Test thread only; start-up is bounded by a few seconds.
#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <atomic>
#include <fstream>
#include <memory>
#include <string>

namespace cw::test {

class PrivateBus {
 public:
  PrivateBus() {
    // Without dbus-daemon the constructor returns early, so bus_ stays null and isUp() is false.
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) return;
    const QString config = dir_.filePath("bus.conf");
    // The daemon listens in the temporary directory, which is removed along with the object, and
    // the policy lets any client own any name and send anywhere.
    std::ofstream(config.toStdString()) << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=)" << dir_.path().toStdString() << R"(</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
    daemon_.start("dbus-daemon", {"--config-file=" + config, "--nofork", "--print-address=1"});
    // --print-address=1 makes the daemon's first line of standard output its address, which is
    // what the next line reads.
    if (!daemon_.waitForStarted(3000) || !daemon_.waitForReadyRead(3000)) return;
    const QString address = QString::fromUtf8(daemon_.readLine()).trimmed();
    static std::atomic<int> counter{0};
    // A new name for each instance, because Qt keys named connections by name within the process.
    name_ = QString("cw-test-bus-%1").arg(++counter);
    bus_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, name_));
  }
  ~PrivateBus() {
    // Drops the connection object and closes the named connection before the daemon is killed.
    bus_.reset();
    if (!name_.isEmpty()) QDBusConnection::disconnectFromBus(name_);
    if (daemon_.state() != QProcess::NotRunning) {
      daemon_.kill();
      daemon_.waitForFinished(3000);
    }
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  [[nodiscard]] bool isUp() const { return bus_ && bus_->isConnected(); }
  // Dereferences bus_, so it is only valid when isUp() is true.
  [[nodiscard]] QDBusConnection& connection() { return *bus_; }

 private:
  QTemporaryDir dir_;
  QProcess daemon_;
  QString name_;
  std::unique_ptr<QDBusConnection> bus_;
};

}  // namespace cw::test
