// QtPanelControllerFactory: makes the four panel controllers of the application over Qt
// panel windows: the floating teleprompter, controls and recording panels and the notch
// panel. Each controller is configured, subscribed, observes screen changes and is placed
// when it is made; its panel stays hidden until the delegate shows it.
//
//   QtPanelControllerFactory panels({model, recording, extensions, enhancement, screens,
//                                    mainQueue, clock, fonts, NotificationCenter::defaultCenter()});
//   AppDelegate delegate({..., panels, ...});
//
// Main thread only, after the QApplication exists; never blocks. The services must outlive
// the factory and every controller it made.
#pragma once

#include <memory>

#include "app/delegate/PanelControllerFactory.h"
#include "app/panels/qt/PanelServices.h"
#include "app/panels/qt/RecordingPanelContent.h"

namespace cw {

class QtPanelControllerFactory final : public PanelControllerFactory {
 public:
  // `recordingContent` makes the recording panel's views; empty members get stand-ins.
  explicit QtPanelControllerFactory(PanelServices services, RecordingPanelContent recordingContent = {});
  ~QtPanelControllerFactory() override;

  [[nodiscard]] std::unique_ptr<PanelController> makeTeleprompterController() override;
  [[nodiscard]] std::unique_ptr<PanelController> makeControlsController() override;
  [[nodiscard]] std::unique_ptr<PanelController> makeRecordingController() override;
  [[nodiscard]] std::unique_ptr<PanelController> makeNotchController() override;

 private:
  PanelServices services_;
  RecordingPanelContent recordingContent_;
};

}  // namespace cw
