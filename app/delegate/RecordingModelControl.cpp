/*
 * Passes the delegate's recording requests to the recording model and links the enhancement model
 * and sink stream connector into it. linkServices attaches both. The destructor detaches the
 * connector only if it is still the one linked, so a connector that other code set is left in
 * place.
 */
#include "app/delegate/RecordingModelControl.h"

#include "app/capture/RecordingModel.h"
#include "app/capture/enhancement/CameraEnhancementModel.h"
#include "app/capture/virtualcamera/SinkStreamConnector.h"

namespace cw {

RecordingModelControl::~RecordingModelControl() {
  // The connector goes first at the end of the run: no frame may reach it after this.
  if (recording_.sinkStreamConnector() == &sink_) recording_.setSinkStreamConnector(nullptr);
}

void RecordingModelControl::linkServices() {
  recording_.enhancementModel = &enhancement_;
  recording_.setSinkStreamConnector(&sink_);
}

void RecordingModelControl::observeExternalStream(std::function<void()> onStarted, std::function<void()> onStopped) {
  sink_.observeExternalStream(std::move(onStarted), std::move(onStopped));
}

// Each getter reads the current value of the model's observable, and each setter goes straight to
// the model.
bool RecordingModelControl::virtualCameraEnabled() const { return recording_.virtualCameraEnabled()(); }
bool RecordingModelControl::isExpanded() const { return recording_.isExpanded()(); }
void RecordingModelControl::setIsExpanded(bool v) { recording_.setIsExpanded(v); }
void RecordingModelControl::setIsEyelineActive(bool v) { recording_.setIsEyelineActive(v); }
void RecordingModelControl::startEyeline() { recording_.startEyeline(); }
void RecordingModelControl::stopSessionIfIdle() { recording_.stopSessionIfIdle(); }

}  // namespace cw
