// TerminationSignals: SIGTERM and SIGINT take the normal quit path. The handlers only write
// the signal's number into a self-pipe; a QSocketNotifier on the main loop reads it and runs
// the quit: the given one (the application's own, which a second signal joins), else the
// loop exits with code 0 (QCoreApplication::exit, which asks no window for leave), so exec()
// returns and aboutToQuit runs as after the menu's Quit. One instance at a time; the previous
// handlers come back when it goes, unless a quit has begun: the process is then ending, and a
// late signal must not kill it with the default action halfway through its teardown, so the
// two signals are swallowed from then on (SIGKILL still ends it; programs it starts get the
// default action back).
//
//   QApplication app(argc, argv);
//   TerminationSignals quitOnSignals([&] { myApp.quit(); });
//   return app.exec();
#pragma once

#include <csignal>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace cw {

class TerminationSignals {
 public:
  // Main thread, after the QCoreApplication exists; never blocks. Throws std::runtime_error
  // when the pipe or a handler cannot be made, or when another instance exists. `quit` runs on
  // the main thread for every signal that arrives; none: the loop exits.
  explicit TerminationSignals(std::function<void()> quit = {});
  // Main thread.
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // The signal that arrived last (SIGTERM or SIGINT); 0 before any. Main thread.
  [[nodiscard]] int lastSignal() const { return lastSignal_; }
  // A quit that began another way (the menu, the session): when this instance goes, the two
  // signals are swallowed, as after one of them arrived. Main thread.
  void noteQuitBegun() { quitBegun_ = true; }

 private:
  void drain();

  int readFd_ = -1;
  int writeFd_ = -1;
  int lastSignal_ = 0;
  bool quitBegun_ = false;
  std::function<void()> quit_;
  struct sigaction previousTerm_ {};
  struct sigaction previousInt_ {};
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace cw
