// RecordingModelControl: RecordingControl over the real recording model, its enhancement
// model and the sink stream connector.
//
//   RecordingModelControl control(recordingModel, enhancementModel, sinkStreamConnector);
//   AppDelegate delegate({..., control, ...});
//
// Main thread; never blocks.
#pragma once

#include "app/delegate/RecordingControl.h"

namespace cw {

class CameraEnhancementModel;
class RecordingModel;
class SinkStreamConnector;

class RecordingModelControl final : public RecordingControl {
 public:
  RecordingModelControl(RecordingModel& recording, CameraEnhancementModel& enhancement, SinkStreamConnector& sink)
      : recording_(recording), enhancement_(enhancement), sink_(sink) {}
  // Unlinks the connector, which goes before the recording model.
  ~RecordingModelControl() override;
  RecordingModelControl(const RecordingModelControl&) = delete;
  RecordingModelControl& operator=(const RecordingModelControl&) = delete;

  void linkServices() override;
  void observeExternalStream(std::function<void()> onStarted, std::function<void()> onStopped) override;
  [[nodiscard]] bool virtualCameraEnabled() const override;
  [[nodiscard]] bool isExpanded() const override;
  void setIsExpanded(bool v) override;
  void setIsEyelineActive(bool v) override;
  void startEyeline() override;
  void stopSessionIfIdle() override;

 private:
  RecordingModel& recording_;
  CameraEnhancementModel& enhancement_;
  SinkStreamConnector& sink_;
};

}  // namespace cw
