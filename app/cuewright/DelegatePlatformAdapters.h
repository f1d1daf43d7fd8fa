// DelegatePlatformAdapters: the application delegate's small interfaces over the Qt platform
// layer: the alert, the URL opener, the Option-key query and the detector's stop at quit.
//
//   QtAlertPresenter qtAlerts;
//   PlatformAlertRequests alerts(qtAlerts);
//   AppDelegate delegate({..., alerts, urls, ...});
//
// Main thread only. Each adapter's target must outlive it.
#pragma once

#include <cstdint>

#include "app/delegate/AlertPresenter.h"
#include "app/delegate/ModifierKeyQuery.h"
#include "app/delegate/URLOpener.h"
#include "app/delegate/VoiceActivityControl.h"
#include "app/handsfree/VoiceActivityDetector.h"
#include "platform/ui/ModifierKeys.h"
#include "platform/ui/QtAlertPresenter.h"
#include "platform/ui/Workspace.h"

namespace cw {

// Informational alerts, texts plain.
class PlatformAlertRequests final : public AlertRequestPresenter {
 public:
  explicit PlatformAlertRequests(AlertPresenter& alerts) : alerts_(alerts) {}
  // Main thread; blocks in the alert's modal loop.
  std::optional<std::size_t> runModal(const AlertRequest& r) override {
    return alerts_.runModal(Alert{r.message, r.informativeText, AlertStyle::informational, r.buttons});
  }

 private:
  AlertPresenter& alerts_;
};

class WorkspaceURLOpener final : public URLOpener {
 public:
  explicit WorkspaceURLOpener(Workspace& workspace) : workspace_(workspace) {}
  // Main thread; never blocks.
  bool open(const std::string& url) override { return workspace_.openURL(url); }

 private:
  Workspace& workspace_;
};

// Only the Option key is asked of the display; the launch looks at no other modifier.
class OptionKeyQuery final : public ModifierKeyQuery {
 public:
  explicit OptionKeyQuery(const ModifierKeys& keys) : keys_(keys) {}
  // Main thread; one round trip to the display.
  [[nodiscard]] std::uint64_t currentModifierFlags() const override {
    return keys_.isOptionKeyHeld() ? kOptionModifierFlag : 0;
  }

 private:
  const ModifierKeys& keys_;
};

class DetectorStop final : public VoiceActivityControl {
 public:
  explicit DetectorStop(VoiceActivityDetector& vad) : vad_(vad) {}
  // Main thread; blocks until the audio input has stopped.
  void stopListening() override { vad_.stopListening(); }

 private:
  VoiceActivityDetector& vad_;
};

}  // namespace cw
