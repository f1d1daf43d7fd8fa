/*
 * Holds a camera's fixed description and its changing configuration (active format, lock flag,
 * frame durations) under one mutex, and keeps the frame size limit source under a separate one.
 * Changes reach the backend's configurationDidChange hook only after the mutex is released. A
 * format change calls the hook at once; duration changes made under the configuration lock call it
 * at unlockForConfiguration.
 */
#include "platform/media/CameraDevice.h"

#include <utility>

#include "platform/media/CameraPresets.h"
#include "platform/media/PlatformException.h"

namespace cw {

CameraDevice::CameraDevice(CameraDescription description)
    : description_(std::move(description)),
      activeFormat_(description_.activeFormat < description_.formats.size() ? description_.activeFormat : 0) {}

std::optional<CameraFormat> CameraDevice::activeFormat() const {
  std::lock_guard lock(mutex_);
  if (activeFormat_ >= description_.formats.size()) return std::nullopt;
  return description_.formats[activeFormat_];
}

std::size_t CameraDevice::activeFormatIndex() const {
  std::lock_guard lock(mutex_);
  return activeFormat_;
}

void CameraDevice::setActiveFormat(std::size_t index) {
  {
    std::lock_guard lock(mutex_);
    // Selecting the format that is already active does nothing and triggers no restart.
    if (index >= description_.formats.size() || index == activeFormat_) return;
    activeFormat_ = index;
    minDuration_ = {};
    maxDuration_ = {};
  }
  configurationDidChange();
}

void CameraDevice::setFrameSizeLimitSource(FrameSizeLimitSource source) {
  std::lock_guard lock(sizeLimitMutex_);
  sizeLimitSource_ = std::move(source);
}

FrameSizeLimit CameraDevice::frameSizeLimit() const {
  std::lock_guard lock(sizeLimitMutex_);
  // Without a source the limit is a default FrameSizeLimit; the source runs while sizeLimitMutex_
  // is held.
  return sizeLimitSource_ ? sizeLimitSource_() : FrameSizeLimit{};
}

bool CameraDevice::supportsPreset(CaptureSessionPreset preset) const {
  return formatIndexForPreset(description_.formats, preset).has_value();
}

bool CameraDevice::lockForConfiguration() {
  // The backend's canLock is asked before the mutex is taken, so it may itself call this class's
  // getters.
  if (!canLock()) return false;
  std::lock_guard lock(mutex_);
  locked_ = true;
  return true;
}

void CameraDevice::unlockForConfiguration() {
  bool changed = false;
  {
    std::lock_guard lock(mutex_);
    locked_ = false;
    changed = std::exchange(durationChanged_, false);
  }
  // One change for everything set under the lock: the minimum and maximum of one new rate
  // restart a stream once.
  if (changed) configurationDidChange();
}

bool CameraDevice::isLockedForConfiguration() const {
  std::lock_guard lock(mutex_);
  return locked_;
}

void CameraDevice::setActiveMinFrameDuration(FrameDuration duration) { setFrameDuration(duration, true); }
void CameraDevice::setActiveMaxFrameDuration(FrameDuration duration) { setFrameDuration(duration, false); }

void CameraDevice::setFrameDuration(FrameDuration duration, bool minimum) {
  if (!isLockedForConfiguration()) throw PlatformException("the device is not locked for configuration");
  if (!duration.isValid()) throw PlatformException("the frame duration is not a positive time");
  // The backend hook runs before anything is stored, so a refusal it throws leaves both durations
  // and the change flag as they were.
  willSetFrameDuration(duration);
  {
    std::lock_guard lock(mutex_);
    FrameDuration& field = minimum ? minDuration_ : maxDuration_;
    // Setting the same duration again marks no change, so the unlock triggers no restart for it.
    if (field == duration) return;
    field = duration;
    durationChanged_ = true;
  }
}

FrameDuration CameraDevice::activeMinFrameDuration() const {
  std::lock_guard lock(mutex_);
  return minDuration_;
}

FrameDuration CameraDevice::activeMaxFrameDuration() const {
  std::lock_guard lock(mutex_);
  return maxDuration_;
}

}  // namespace cw
