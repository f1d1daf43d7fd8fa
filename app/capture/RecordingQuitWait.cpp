/*
 * Makes the first quit request stop new recordings and wait for the one in flight. Further
 * requests either join the wait or, once it is over, get the stored result at once. While waiting,
 * a notice timer, a limit timer and the model's settle callback all run on the main queue.
 * Whichever of the limit or the settle callback comes first calls end, which cancels both timers
 * and answers every waiter. Each callback holds a weak copy of alive_ and does nothing once this
 * object is destroyed.
 */
#include "app/capture/RecordingQuitWait.h"

namespace cw {

RecordingQuitWait::RecordingQuitWait(RecordingModel& recording, Scheduler& mainQueue)
    : recording_(recording), main_(mainQueue) {}

RecordingQuitWait::~RecordingQuitWait() {
  if (notice_) notice_->cancel();
  if (limit_) limit_->cancel();
}

void RecordingQuitWait::request(std::function<void(bool)> done) {
  if (done) waiters_.push_back(std::move(done));
  if (waiting_) return;  // joins the wait under way
  if (result_) {
    end(*result_);
    return;
  }
  waiting_ = true;
  recording_.prepareForQuit();
  if (!recording_.hasRecordingInFlight()) {
    end(true);
    return;
  }
  log_.info("Quitting while a recording is saved: waiting for it");
  std::weak_ptr<bool> weak = alive_;
  notice_ = main_.postAfter(durationFromSeconds(kNoticeAfter), [this, weak] {
    if (weak.lock()) log_.info("The recording is still being finished: waiting for its file");
  });
  limit_ = main_.postAfter(durationFromSeconds(kLimit), [this, weak] {
    if (!weak.lock()) return;
    log_.error("The recording was not saved before the quit: what was written of it stays in the recordings folder");
    end(false);
  });
  recording_.whenRecordingSettled([this, weak] {
    if (weak.lock()) end(true);
  });
}

void RecordingQuitWait::end(bool saved) {
  if (notice_) notice_->cancel();
  if (limit_) limit_->cancel();
  waiting_ = false;
  // Only the first end fixes the result: a settle callback that fires after the limit gives false
  // and cannot turn it into true.
  if (!result_) result_ = saved;
  // The list is moved out before the loop, so a `done` that calls request again adds to a fresh
  // list instead of the one being iterated.
  auto waiters = std::exchange(waiters_, {});
  for (auto& done : waiters) done(*result_);
}

}  // namespace cw
