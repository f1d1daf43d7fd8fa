// SessionKeepAlive: what keeps the capture session running when something asks it to stop
// while idle: a recording, the full preview, the eyeline view, another application reading the
// virtual camera, or the virtual camera switched on. Any one of them is enough.
//
//   if (!SessionKeepAlive{rec, preview, eyeline, reading, vcam}.keepsRunning()) stopSession();
#pragma once

namespace cw {

struct SessionKeepAlive {
  bool isRecording = false;
  bool isFullPreviewShowing = false;
  bool isEyelineActive = false;
  bool isExternalAppStreaming = false;
  bool virtualCameraEnabled = false;

  [[nodiscard]] constexpr bool keepsRunning() const {
    return isRecording || isFullPreviewShowing || isEyelineActive || isExternalAppStreaming || virtualCameraEnabled;
  }
};

}  // namespace cw
