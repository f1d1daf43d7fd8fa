// QtScreenProvider: the displays as QScreen reports them. Frames are Qt's logical pixels,
// y-down, in global coordinates; the main screen is the primary screen; display ids come from
// stableDisplayID over the screen's name, model and serial number. No screen has a camera
// housing unless a SimulatedHousing is given, which then belongs to the primary screen.
// screensChanged fires once on the main loop's next turn after screens were added or removed,
// the primary screen changed, or a screen's geometry or resolution changed (changes that come
// together give one notification).
//
//   QtScreenProvider screens(SimulatedHousing::fromEnvironment());
//   Cancellable token = screens.screensChanged().sink([&](Unit) { controller.positionPanel(); });
#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/Observable.h"
#include "platform/foundation/ScreenProvider.h"
#include "platform/ui/SimulatedHousing.h"

class QObject;
class QScreen;

namespace cw {

class QtScreenProvider final : public ScreenProvider {
 public:
  // Main thread, after the QGuiApplication exists; never blocks.
  explicit QtScreenProvider(std::optional<SimulatedHousing> housing = std::nullopt);
  ~QtScreenProvider() override;
  QtScreenProvider(const QtScreenProvider&) = delete;
  QtScreenProvider& operator=(const QtScreenProvider&) = delete;

  // Main thread; never blocks.
  [[nodiscard]] std::vector<ScreenInfo> screens() const override;
  [[nodiscard]] std::optional<ScreenInfo> mainScreen() const override;
  [[nodiscard]] Publisher<Unit> screensChanged() const override;

 private:
  [[nodiscard]] ScreenInfo info(const QScreen& screen) const;
  void watch(QScreen* screen);
  void noteChange();

  std::optional<SimulatedHousing> housing_;
  mutable bool reportedMisfit_ = false;
  bool changePending_ = false;
  Subject<Unit> changed_;
  std::unique_ptr<QObject> context_;  // owns the Qt connections; goes first
};

}  // namespace cw
