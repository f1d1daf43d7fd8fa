// QtMainQueue: the main queue on the Qt event loop. Posted work runs on the thread that made
// the queue (the GUI thread), asynchronously and in posting order; delayed work runs at or
// after its time, items due at the same instant in posting order; a cancelled item never runs.
// Destroying the queue drops work not yet run.
//
//   QApplication app(argc, argv);
//   QtMainQueue main;
//   main.post([] { ... });                      // from any thread
//   auto item = main.postAfter(durationFromSeconds(5.0), [] { ... });
//   item->cancel();
#pragma once

#include <memory>
#include <mutex>

#include "platform/foundation/Scheduler.h"
#include "platform/foundation/TimedWorkHeap.h"

class QObject;
class QTimer;

namespace cw {

class QtMainQueue final : public Scheduler {
 public:
  // Main thread, after the QCoreApplication exists; never blocks.
  QtMainQueue();
  // Main thread.
  ~QtMainQueue() override;
  QtMainQueue(const QtMainQueue&) = delete;
  QtMainQueue& operator=(const QtMainQueue&) = delete;

  // Any thread; never blocks.
  void post(std::function<void()> work) override;
  // Any thread; never blocks. A zero or negative delay is a post.
  void schedule(std::shared_ptr<WorkItem> item, Duration delay) override;
  // Any thread; the steady clock.
  [[nodiscard]] MonoTime now() const override;

 private:
  void rearm();   // main thread: points the timer at the earliest entry
  void runDue();  // main thread: the timer's slot

  SteadyClock clock_;
  std::mutex mutex_;
  TimedWorkHeap heap_;
  // Declared last so it goes first: queued calls into this object die with it.
  std::unique_ptr<QObject> context_;
  QTimer* timer_ = nullptr;  // child of context_
};

}  // namespace cw
