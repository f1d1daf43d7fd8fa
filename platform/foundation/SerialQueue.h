// SerialQueue: a labelled serial queue ("com.cuewright.remote") on a thread of its own.
// Work runs one item at a time in posting order; delayed work at or after its time.
// Destruction stops the thread after the item that is running; pending work is dropped.
// Work running on the queue may destroy it (its owner released there); the thread then ends
// by itself once that work returns.
//
//   SerialQueue queue("com.cuewright.remote");
//   queue.post([] { ... });
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/foundation/Scheduler.h"
#include "platform/foundation/TimedWorkHeap.h"

namespace cw {

class SerialQueue final : public Scheduler {
 public:
  explicit SerialQueue(std::string label);
  ~SerialQueue() override;
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  void post(std::function<void()> work) override;
  void schedule(std::shared_ptr<WorkItem> item, Duration delay) override;
  [[nodiscard]] MonoTime now() const override;

  // Blocks the caller until everything posted before this call has run. Never call it on
  // the queue itself.
  void sync();
  [[nodiscard]] bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }
  [[nodiscard]] const std::string& label() const { return label_; }

 private:
  // Shared with the thread, so that the queue may be destroyed by work running on it.
  struct State {
    std::mutex mutex;
    std::condition_variable wake;
    TimedWorkHeap work;
    bool stopping = false;
  };
  static void run(const std::shared_ptr<State>& state);

  std::string label_;
  SteadyClock clock_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::thread thread_;
};

}  // namespace cw
