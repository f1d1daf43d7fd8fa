#include "platform/ui/TerminationSignals.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

namespace cw {
namespace {

extern "C" void noteSignal(int) {}

// A case whose quit began leaves the signals swallowed; this process gets its own back after it,
// so Ctrl+C still ends the run.
struct KeptDispositions {
  struct sigaction term {}, interrupt{};
  KeptDispositions() {
    ::sigaction(SIGTERM, nullptr, &term);
    ::sigaction(SIGINT, nullptr, &interrupt);
  }
  ~KeptDispositions() {
    ::sigaction(SIGTERM, &term, nullptr);
    ::sigaction(SIGINT, &interrupt, nullptr);
  }
  KeptDispositions(const KeptDispositions&) = delete;
  KeptDispositions& operator=(const KeptDispositions&) = delete;
};

// Raises the signal inside the real main loop and returns what exec() returned; the guard
// ends a loop that the signal failed to end.
int execRaising(int signal, bool& aboutToQuit) {
  QObject context;
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &context,
                   [&] { aboutToQuit = true; });
  QTimer::singleShot(0, &context, [signal] { std::raise(signal); });
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  guard.start(10000);
  return QCoreApplication::exec();
}

TEST(TerminationSignals, TermAndIntTakeTheNormalQuitPath) {
  const KeptDispositions kept;
  for (int signal : {SIGTERM, SIGINT}) {
    TerminationSignals handlers;
    bool aboutToQuit = false;
    EXPECT_EQ(execRaising(signal, aboutToQuit), 0) << signal;
    EXPECT_TRUE(aboutToQuit) << "aboutToQuit runs as after the menu's Quit";
    EXPECT_EQ(handlers.lastSignal(), signal);
  }
}

TEST(TerminationSignals, AGivenQuitRunsForEverySignalAndTheLoopGoesOnMeanwhile) {
  // The application's quit waits for a recording while the loop runs; a second signal must
  // reach that quit, not end the loop under it.
  const KeptDispositions kept;
  int quits = 0;
  TerminationSignals handlers([&] {
    if (++quits == 2) QTimer::singleShot(50, [] { QCoreApplication::exit(3); });
  });
  QObject context;
  QTimer::singleShot(0, &context, [] { std::raise(SIGTERM); });
  QTimer::singleShot(20, &context, [] { std::raise(SIGINT); });
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  guard.start(10000);
  EXPECT_EQ(QCoreApplication::exec(), 3) << "only the quit ends the loop";
  EXPECT_EQ(quits, 2);
  EXPECT_EQ(handlers.lastSignal(), SIGINT);
}

TEST(TerminationSignals, PreviousHandlersComeBackAndOnlyOneInstanceIsAllowed) {
  struct sigaction mine {}, oldTerm{}, oldInt{};
  mine.sa_handler = noteSignal;
  sigemptyset(&mine.sa_mask);
  ASSERT_EQ(::sigaction(SIGTERM, &mine, &oldTerm), 0);
  ASSERT_EQ(::sigaction(SIGINT, &mine, &oldInt), 0);
  {
    TerminationSignals handlers;
    struct sigaction now {};
    ::sigaction(SIGTERM, nullptr, &now);
    EXPECT_NE(now.sa_handler, noteSignal);
    EXPECT_THROW(TerminationSignals second, std::runtime_error);
  }
  for (int signal : {SIGTERM, SIGINT}) {
    struct sigaction now {};
    ::sigaction(signal, nullptr, &now);
    EXPECT_EQ(now.sa_handler, noteSignal) << signal;
  }
  ::sigaction(SIGTERM, &oldTerm, nullptr);
  ::sigaction(SIGINT, &oldInt, nullptr);
  TerminationSignals again;  // the slot is free once the first one went
}

// The process winds down after its quit with the handlers gone; a signal then (a session
// manager's second, an impatient user's Ctrl+C) must not end it by the default action, while
// a program it starts still ends on SIGTERM. Each case runs in a child process of its own.
TEST(TerminationSignalsDeathTest, ASignalAfterTheQuitBeganNeverKillsTheProcessOnTheWayOut) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        {
          TerminationSignals handlers;
          bool aboutToQuit = false;
          if (execRaising(SIGTERM, aboutToQuit) != 0) std::_Exit(2);
        }
        std::raise(SIGTERM);
        std::raise(SIGINT);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "")
      << "quit by a signal";
  EXPECT_EXIT(
      {
        {
          TerminationSignals handlers;
          handlers.noteQuitBegun();
        }
        std::raise(SIGTERM);
        QProcess child;
        child.start("sleep", {"30"});
        if (!child.waitForStarted(5000)) std::_Exit(3);
        child.terminate();
        if (!child.waitForFinished(5000) || child.exitStatus() != QProcess::CrashExit) std::_Exit(4);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "")
      << "quit from the menu; 4: the started program ignored SIGTERM";
  EXPECT_EXIT(
      {
        { TerminationSignals handlers; }
        std::raise(SIGTERM);
        std::_Exit(0);
      },
      testing::KilledBySignal(SIGTERM), "")
      << "no quit began: the default action came back";
}

}  // namespace
}  // namespace cw
