// PanelServices: what the panel controllers share: the two models the panels follow and show,
// the camera-extension and enhancement models the recording panel hands on, the screens, the
// main queue, the monotonic clock, the fonts and the notification centre of the hosted views.
//
//   PanelServices services{model, recording, extensions, enhancement, screens, mainQueue,
//                          clock, fonts, NotificationCenter::defaultCenter()};
//   TeleprompterPanelController tele(services);
//
// Main thread only. Every service must outlive the controllers made with it.
#pragma once

namespace cw {

class CameraEnhancementModel;
class Clock;
class ExtensionManager;
class FontLookup;
class NotificationCenter;
class RecordingModel;
class Scheduler;
class ScreenProvider;
class TeleprompterModel;

struct PanelServices {
  TeleprompterModel& model;
  RecordingModel& recordingModel;
  ExtensionManager& extensionManager;
  CameraEnhancementModel& enhancementModel;
  const ScreenProvider& screens;  // screensChanged re-places every panel
  Scheduler& mainQueue;           // subscriptions, fades, the views' schedules
  const Clock& clock;             // the scroll anchors of the teleprompter views
  const FontLookup& fonts;
  NotificationCenter& notifications;
};

}  // namespace cw
