// cuewright: the teleprompter. Runs on the xcb platform (XWayland under Wayland), since
// panels must be placed and Wayland forbids that; a caller that sets QT_QPA_PLATFORM (tests:
// offscreen) keeps its choice. One running copy per user: a second start asks the running
// one to come forward and ends with 0, before it opens a display.
#include <QApplication>
#include <QSocketNotifier>
#include <memory>
#include <optional>
#include <string>

#include "app/cuewright/CuewrightApp.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/SingleInstance.h"
#include "platform/foundation/UserRuntimeFolder.h"

namespace {

// The primary's claim, or nothing when this copy runs unguarded; the exit code when it must
// not run at all.
struct Claim {
  std::optional<cw::SingleInstance> instance;
  std::optional<int> exitCode;
};

Claim claimTheUsersOnlyCopy() {
  const cw::Logger log(cw::kAppLogSubsystem, "App");
  const std::filesystem::path folder = cw::userRuntimeFolder();
  if (std::string why = cw::ensurePrivateFolder(folder); !why.empty()) {
    log.error("A second running copy cannot be kept out: " + why);
    return {};
  }
  cw::SingleInstance instance = cw::SingleInstance::claim(folder);
  switch (instance.role()) {
    case cw::SingleInstance::Role::primary:
      return {std::move(instance), std::nullopt};
    case cw::SingleInstance::Role::forwarded:
      log.info("cuewright is already running: it comes forward");
      return {std::nullopt, 0};
    case cw::SingleInstance::Role::unanswered:
      log.error("cuewright is already running but did not answer: " + instance.error());
      return {std::nullopt, 1};
    case cw::SingleInstance::Role::unguarded:
      break;
  }
  log.error("A second running copy cannot be kept out: " + instance.error());
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  Claim claim = claimTheUsersOnlyCopy();
  if (claim.exitCode) return *claim.exitCode;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication qt(argc, argv);
  QApplication::setApplicationName("cuewright");
  // The panels and the settings window come and go; only Quit ends the run.
  QApplication::setQuitOnLastWindowClosed(false);
  int code = 0;
  {
    cw::CuewrightApp app;
    std::unique_ptr<QSocketNotifier> otherStarts;
    if (claim.instance) {
      otherStarts = std::make_unique<QSocketNotifier>(claim.instance->pollFd(), QSocketNotifier::Read);
      QObject::connect(otherStarts.get(), &QSocketNotifier::activated, otherStarts.get(), [&] {
        if (claim.instance->takeRequests() > 0) app.comeForward();
      });
    }
    app.launchWhenLoopRuns();
    code = QApplication::exec();
    app.finish();
  }
  return code;
}
