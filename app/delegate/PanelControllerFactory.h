// PanelControllerFactory: makes the four panel controllers at launch, each with its panel
// configured, subscribed, observing screen changes and placed. The Qt shell implements it;
// tests hand out recording fakes.
//
//   std::unique_ptr<PanelController> tele = factory.makeTeleprompterController();
//
// Main thread; never blocks.
#pragma once

#include <memory>

#include "app/delegate/PanelController.h"

namespace cw {

class PanelControllerFactory {
 public:
  virtual ~PanelControllerFactory() = default;
  [[nodiscard]] virtual std::unique_ptr<PanelController> makeTeleprompterController() = 0;
  [[nodiscard]] virtual std::unique_ptr<PanelController> makeControlsController() = 0;
  [[nodiscard]] virtual std::unique_ptr<PanelController> makeRecordingController() = 0;
  [[nodiscard]] virtual std::unique_ptr<PanelController> makeNotchController() = 0;
};

}  // namespace cw
