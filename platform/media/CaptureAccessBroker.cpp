/*
 * Answers each access question by running the matching probe on the serial worker, treating an
 * empty probe as granted, and calling the answer there with the result.
 */
#include "platform/media/CaptureAccessBroker.h"

namespace cw {

CaptureAccessBroker::CaptureAccessBroker(Probe camera, Probe microphone)
    : camera_(std::move(camera)), microphone_(std::move(microphone)) {}

void CaptureAccessBroker::requestAccess(CaptureMediaType type, std::function<void(bool granted)> answer) {
  const Probe& probe = type == CaptureMediaType::video ? camera_ : microphone_;
  worker_.post([&probe, answer = std::move(answer)] {
    const bool granted = probe ? probe() : true;
    if (answer) answer(granted);
  });
}

}  // namespace cw
