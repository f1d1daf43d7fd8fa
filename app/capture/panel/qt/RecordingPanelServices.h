// RecordingPanelServices: what the recording panel's views work with: the four models they
// show and change, the main queue (their syncs and the record button's deferred step), the
// notification centre the record button posts on, and the save-folder opener of the folder
// button.
//
//   RecordingPanelServices services{recording, teleprompter, extensions, enhancement, mainQueue,
//                                   NotificationCenter::defaultCenter(), [&] { folder.open(); }};
//
// Main thread only. Every service must outlive the views made with it.
#pragma once

#include <functional>

namespace cw {

class CameraEnhancementModel;
class ExtensionManager;
class NotificationCenter;
class RecordingModel;
class Scheduler;
class TeleprompterModel;

struct RecordingPanelServices {
  RecordingModel& recording;
  TeleprompterModel& teleprompter;
  ExtensionManager& extensions;
  CameraEnhancementModel& enhancement;
  Scheduler& mainQueue;
  NotificationCenter& notifications;
  // Opens the save folder in the file manager (the recording tab's "Open" does the same); may
  // be empty, and the folder button then does nothing.
  std::function<void()> openSaveDirectory;
};

}  // namespace cw
