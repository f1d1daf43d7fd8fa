// CoalescedSync: runs a view's sync once on the main queue after a burst of model changes. A
// model announces a change before it stores the new value, so the view reads the model one
// turn later, once for all the changes of that turn.
//
//   CoalescedSync sync_(mainQueue, [this] { sync(); });
//   model.objectWillChange().sink([this](Unit) { sync_.request(); }).store(tokens_);
//
// Main thread only. A posted sync does nothing once this object is gone.
#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/Scheduler.h"

namespace cw {

class CoalescedSync {
 public:
  CoalescedSync(Scheduler& mainQueue, std::function<void()> sync)
      : queue_(mainQueue), state_(std::make_shared<State>(State{false, std::move(sync)})) {}
  CoalescedSync(const CoalescedSync&) = delete;
  CoalescedSync& operator=(const CoalescedSync&) = delete;

  void request() {
    if (state_->pending) return;
    state_->pending = true;
    std::weak_ptr<State> weak = state_;
    queue_.post([weak] {
      auto state = weak.lock();
      if (!state) return;
      state->pending = false;
      state->sync();
    });
  }
  [[nodiscard]] bool isPending() const { return state_->pending; }

 private:
  struct State {
    bool pending;
    std::function<void()> sync;
  };
  Scheduler& queue_;
  std::shared_ptr<State> state_;
};

}  // namespace cw
