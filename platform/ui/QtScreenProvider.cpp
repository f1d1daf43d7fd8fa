/*
 * Describes each Qt screen as a ScreenInfo and reports screen changes. The constructor watches the
 * application's screen signals and each screen's geometry and DPI signals; all of them feed
 * noteChange, which folds them into one queued send on changed_. Queries read Qt's screen list
 * afresh each time, and the primary screen's description passes through the simulated housing when
 * one is given.
 */
#include "platform/ui/QtScreenProvider.h"

#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <string>

#include "platform/foundation/Log.h"
#include "platform/ui/StableDisplayID.h"

namespace cw {
namespace {
const Logger kScreensLog(kAppLogSubsystem, "Screens");

ScreenInfo describe(const QScreen& screen) {
  ScreenInfo s;
  s.name = screen.name().toStdString();
  // The localized name is manufacturer and model, each whitespace-simplified, joined by one space;
  // if either is empty the other stands alone, so manufacturer "" and model "X" give "X".
  s.localizedName = screen.manufacturer().simplified().toStdString();
  const std::string model = screen.model().simplified().toStdString();
  if (!model.empty()) s.localizedName += (s.localizedName.empty() ? "" : " ") + model;
  QRect g = screen.geometry();
  s.frame = Rect{static_cast<double>(g.x()), static_cast<double>(g.y()), static_cast<double>(g.width()),
                 static_cast<double>(g.height())};
  // The display ID comes from the name, the unsimplified model and the serial number.
  s.displayID = stableDisplayID(s.name, screen.model().toStdString(), screen.serialNumber().toStdString());
  s.devicePixelRatio = screen.devicePixelRatio();
  return s;
}
}  // namespace

QtScreenProvider::QtScreenProvider(std::optional<SimulatedHousing> housing)
    : housing_(housing), context_(std::make_unique<QObject>()) {
  auto* app = qGuiApp;
  // A new screen needs its own signals watched before the change is noted.
  QObject::connect(app, &QGuiApplication::screenAdded, context_.get(), [this](QScreen* s) {
    watch(s);
    noteChange();
  });
  QObject::connect(app, &QGuiApplication::screenRemoved, context_.get(), [this](QScreen*) { noteChange(); });
  QObject::connect(app, &QGuiApplication::primaryScreenChanged, context_.get(), [this](QScreen*) { noteChange(); });
  for (QScreen* s : QGuiApplication::screens()) watch(s);
}

QtScreenProvider::~QtScreenProvider() = default;

void QtScreenProvider::watch(QScreen* screen) {
  // Sender-bound: the connections end with the screen or with this provider.
  auto note = [this] { noteChange(); };
  QObject::connect(screen, &QScreen::geometryChanged, context_.get(), note);
  QObject::connect(screen, &QScreen::availableGeometryChanged, context_.get(), note);
  QObject::connect(screen, &QScreen::physicalDotsPerInchChanged, context_.get(), note);
  QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, context_.get(), note);
}

// Deferred to the next turn so that subscribers read the screen list after Qt has finished
// updating it, and a burst of signals gives one notification.
void QtScreenProvider::noteChange() {
  // While a send is queued, further changes only join it.
  if (changePending_) return;
  changePending_ = true;
  QMetaObject::invokeMethod(
      context_.get(),
      [this] {
        // Cleared before sending, so a change noted by a subscriber queues a fresh notification.
        changePending_ = false;
        changed_.send(Unit{});
      },
      Qt::QueuedConnection);
}

ScreenInfo QtScreenProvider::info(const QScreen& screen) const {
  ScreenInfo s = describe(screen);
  // Only the primary screen takes the housing; a housing that does not fit is logged once per
  // provider, and the description is returned either way.
  if (housing_ && &screen == QGuiApplication::primaryScreen() && !housing_->applyTo(s) && !reportedMisfit_) {
    reportedMisfit_ = true;
    kScreensLog.error("Ignoring " + std::string(SimulatedHousing::kEnvironmentVariable) + "=" +
               std::to_string(housing_->width) + "x" + std::to_string(housing_->height) +
               ": it does not fit the primary screen \"" + s.name + "\"");
  }
  return s;
}

std::vector<ScreenInfo> QtScreenProvider::screens() const {
  std::vector<ScreenInfo> out;
  for (QScreen* s : QGuiApplication::screens()) out.push_back(info(*s));
  return out;
}

std::optional<ScreenInfo> QtScreenProvider::mainScreen() const {
  QScreen* primary = QGuiApplication::primaryScreen();
  if (!primary) return std::nullopt;
  return info(*primary);
}

Publisher<Unit> QtScreenProvider::screensChanged() const { return changed_.publisher(); }

}  // namespace cw
