// CuewrightApp: the composition root. Builds every long-lived object once, in the order the
// application delegate lists its services, over the real Linux backends (the JSON
// preferences, the Qt main queue and screens, PulseAudio, PocketSphinx loaded off the main
// thread once speech tracking needs it, the ALSA sequencer, the remote server on port 9847,
// the update check over Qt Network); fills the delegate's services and launch hooks; puts up
// the tray menu; and joins the menu's Quit, SIGTERM and SIGINT into one quit path that runs
// the delegate's applicationWillTerminate exactly once.
//
//   QApplication qt(argc, argv);
//   CuewrightApp app;
//   app.launchWhenLoopRuns();
//   int code = qt.exec();
//   app.finish();     // flushes the preferences
//
// Main thread only, after the QApplication exists.
#pragma once

#include <memory>

namespace cw {

class CuewrightApp {
 public:
  static constexpr unsigned kRemotePort = 9847;

  CuewrightApp();
  ~CuewrightApp();
  CuewrightApp(const CuewrightApp&) = delete;
  CuewrightApp& operator=(const CuewrightApp&) = delete;

  // The launch sequence runs on the loop's first turn.
  void launchWhenLoopRuns();
  // Another start of the application asked this one to come forward: its windows are raised
  // and the delegate becomes active, as for a re-opened application. Nothing before launch
  // or after quitting.
  void comeForward();
  // The normal quit, from the menu and from SIGTERM and SIGINT: a running recording is stopped
  // and saved (RecordingQuitWait; the loop runs meanwhile and a second quit joins this one),
  // applicationWillTerminate (once), then the loop ends with code 0.
  void quit();
  // After the loop has ended: the delegate's quit handling if it has not run, then every
  // pending preference write reaches the file. Blocks on that write.
  void finish();

 private:
  struct Parts;
  void launch();
  void willTerminateOnce();
  // Stops a running recording and waits, as the quit does, until its file is saved.
  void finishRecordingBeforeQuit();

  std::unique_ptr<Parts> p_;
  bool launched_ = false;
  bool quitting_ = false;
  bool terminated_ = false;
};

}  // namespace cw
