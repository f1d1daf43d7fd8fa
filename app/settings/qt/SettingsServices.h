// SettingsServices: what the settings window is built with: the six shared objects in the
// order the window receives them, then the platform pieces its tabs use. Every object lives
// for the whole run; the window only refers to them.
//
//   ContentView view(SettingsServices{model, recording, extensions, remote, updates, midi,
//                                     NotificationCenter::defaultCenter(), picker});
//
// Main thread only.
#pragma once

namespace cw {

class ExtensionManager;
class MIDIManager;
class NotificationCenter;
class RecordingModel;
class ScriptFilePicker;
class TeleprompterModel;
class TeleprompterRemoteServer;
class UpdateChecker;

struct SettingsServices {
  TeleprompterModel& model;
  RecordingModel& recordingModel;
  ExtensionManager& extensionManager;
  TeleprompterRemoteServer& remoteServer;
  UpdateChecker& updateChecker;
  MIDIManager& midiManager;
  NotificationCenter& notifications;
  ScriptFilePicker& scriptFilePicker;
};

}  // namespace cw
