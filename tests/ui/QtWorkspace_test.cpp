/*
 * Tests QtWorkspace: openURL refuses invalid addresses and the settings scheme with a log line and
 * hands anything else to an injected launcher, reporting its answer; revealFile asks a file
 * manager over D-Bus to show the file and launches the containing folder when there is no bus, no
 * service or an error reply. A recording launcher, a connection that never connected, and a
 * private dbus-daemon carrying a fake file manager drive these paths.
 */
#include "platform/ui/QtWorkspace.h"

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <vector>

#include "platform/foundation/Log.h"
#include "tests/ui/detail/PrivateBus.h"
#include "tests/ui/detail/QtTestSupport.h"

namespace cw {
namespace {

using test::spinUntil;

// The launcher captures this, so a Launches must outlive any workspace using it; setting answer to
// false makes the launcher refuse.
struct Launches {
  std::vector<QUrl> urls;
  bool answer = true;
  QtWorkspace::Launcher launcher() {
    return [this](const QUrl& u) {
      urls.push_back(u);
      return answer;
    };
  }
};

// A connection looked up by a name nothing registered is not connected, which the workspace sees
// as having no bus.
QDBusConnection noBus() { return QDBusConnection(QStringLiteral("cw-no-bus")); }

TEST(QtWorkspace, OpensAddressesThroughTheLauncherAndReportsItsAnswer) {
  ScopedLogCapture capture;
  Launches launches;
  QtWorkspace workspace(noBus(), launches.launcher());
  const std::string page = "https://cuewright.example/cuewright/api/download.php?source=update";
  EXPECT_TRUE(workspace.openURL(page));
  ASSERT_EQ(launches.urls.size(), 1u);
  EXPECT_EQ(launches.urls[0], QUrl(QString::fromStdString(page)));

  launches.answer = false;
  EXPECT_FALSE(workspace.openURL(page)) << "a handler that refuses is not reported as opened";
  EXPECT_TRUE(capture.sink().contains("Cannot open \"" + page + "\": no handler took it"));
}

TEST(QtWorkspace, AddressesThatCannotOpenHereAreLoggedAndReportedAsNotOpened) {
  struct Case {
    std::string url;
    std::string log;
  };
  // The second case shows the scheme is matched regardless of case; empty text, text without a
  // scheme and a host with a space are all invalid, and none of them reaches the launcher.
  const std::string settings = "x-apple.systempreferences:com.apple.preference.security?Privacy_Camera";
  const Case cases[] = {
      {settings, "Cannot open \"" + settings + "\": System Settings addresses do not exist on this system"},
      {"X-Apple.SystemPreferences:com.apple.preference.security",
       "Cannot open \"X-Apple.SystemPreferences:com.apple.preference.security\": System Settings addresses do not "
       "exist on this system"},
      {"", "Cannot open \"\": not a valid address"},
      {"no address at all", "Cannot open \"no address at all\": not a valid address"},
      {"https://exa mple.org/", "Cannot open \"https://exa mple.org/\": not a valid address"},
  };
  for (const auto& c : cases) {
    ScopedLogCapture capture;
    Launches launches;
    QtWorkspace workspace(noBus(), launches.launcher());
    EXPECT_FALSE(workspace.openURL(c.url)) << c.url;
    EXPECT_TRUE(launches.urls.empty()) << c.url;
    EXPECT_TRUE(capture.sink().contains(c.log)) << c.url;
  }
}

TEST(QtWorkspace, WithoutABusRevealingOpensTheFolder) {
  Launches launches;
  QtWorkspace workspace(noBus(), launches.launcher());
  // The launcher gets the parent directory as a file URL, not the file itself.
  workspace.revealFile("/tmp/takes/take 1.mov");
  ASSERT_EQ(launches.urls.size(), 1u);
  EXPECT_EQ(launches.urls[0], QUrl::fromLocalFile("/tmp/takes"));
}

// A file manager on the private bus; answers ShowItems or fails it.
class FakeFileManager final : public QDBusVirtualObject {
 public:
  bool fail = false;
  QStringList shown;
  // Starts as unset so an empty startup ID sent by the workspace can be told apart from none sent.
  QString startupId = "unset";
  QString introspect(const QString&) const override { return {}; }
  // Answers only ShowItems on the FileManager1 interface and leaves every other call unhandled; it
  // records the URI list and startup ID, then sends an error or an empty reply depending on fail.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != "org.freedesktop.FileManager1" || message.member() != "ShowItems") return false;
    shown = message.arguments().value(0).toStringList();
    startupId = message.arguments().value(1).toString();
    connection.send(fail ? message.createErrorReply("org.freedesktop.DBus.Error.Failed", "cannot show")
                         : message.createReply());
    return true;
  }
};

TEST(QtWorkspace, RevealingAsksTheFileManagerAndOpensTheFolderOnlyWhenThatFails) {
  test::PrivateBus bus;
  if (!bus.isUp()) GTEST_SKIP() << "no dbus-daemon";
  enum class Service { absent, answers, fails };
  struct Case {
    const char* name;
    Service service;
    bool folderOpened;
  };
  const Case cases[] = {
      {"no file manager on the bus", Service::absent, true},
      {"the file manager shows the file", Service::answers, false},
      {"the file manager fails", Service::fails, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileManager manager;
    manager.fail = c.service == Service::fails;
    if (c.service != Service::absent) {
      ASSERT_TRUE(bus.connection().registerVirtualObject("/org/freedesktop/FileManager1", &manager));
      ASSERT_TRUE(bus.connection().registerService("org.freedesktop.FileManager1"));
    }
    Launches launches;
    bool answered = false;
    // answered flips on the first launcher call, giving spinUntil a condition for the asynchronous
    // fallback.
    QtWorkspace workspace(bus.connection(), [&](const QUrl& u) {
      answered = true;
      return launches.launcher()(u);
    });
    workspace.revealFile("/tmp/takes/take 1.mov");
    if (c.folderOpened) {
      ASSERT_TRUE(spinUntil([&] { return answered; }));
      ASSERT_EQ(launches.urls.size(), 1u);
      EXPECT_EQ(launches.urls[0], QUrl::fromLocalFile("/tmp/takes"));
    } else {
      ASSERT_TRUE(spinUntil([&] { return !manager.shown.isEmpty(); }));
      // The event loop runs 50 ms more after the file manager answered, so a stray fallback launch
      // would still show up.
      test::spinFor(std::chrono::milliseconds(50));
      EXPECT_TRUE(launches.urls.empty());
    }
    if (c.service != Service::absent) {
      // The file travels as an encoded file URI, the space becoming %20, with an empty startup ID.
      EXPECT_EQ(manager.shown, QStringList{"file:///tmp/takes/take%201.mov"});
      EXPECT_EQ(manager.startupId, "");
      // Removing the service and object lets the next case start with no file manager on the bus.
      bus.connection().unregisterService("org.freedesktop.FileManager1");
      bus.connection().unregisterObject("/org/freedesktop/FileManager1");
    }
  }
}

TEST(QtWorkspace, AnAnswerAfterTheWorkspaceIsGoneIsDropped) {
  test::PrivateBus bus;
  if (!bus.isUp()) GTEST_SKIP() << "no dbus-daemon";
  Launches launches;
  {
    QtWorkspace workspace(bus.connection(), launches.launcher());
    // The call is still pending when the workspace is destroyed; whatever reply arrives later must
    // not run the fallback launch.
    workspace.revealFile("/tmp/takes/take 1.mov");
  }
  test::spinFor(std::chrono::milliseconds(200));
  EXPECT_TRUE(launches.urls.empty());
}

}  // namespace
}  // namespace cw
