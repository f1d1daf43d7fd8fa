// RecordingQuitWait: what a quit does about a recording. The first request stops a running
// recording and refuses new ones, then waits until the movie is saved (finished and moved into
// the save folder); a request made during the wait joins it rather than cutting it short.
// After kNoticeAfter the wait is logged and goes on, since the writer is still writing the
// movie's end; after kLimit the quit goes ahead whatever is left, and the fragments already
// written still play.
//
//   RecordingQuitWait quitWait(recordingModel, mainQueue);
//   quitWait.request([](bool saved) { QCoreApplication::exit(0); });
//
// Main thread only; the model outlives it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/capture/RecordingModel.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Scheduler.h"

namespace cw {

class RecordingQuitWait {
 public:
  static constexpr double kNoticeAfter = 5;  // seconds
  static constexpr double kLimit = 30;       // seconds from the first request

  RecordingQuitWait(RecordingModel& recording, Scheduler& mainQueue);
  ~RecordingQuitWait();
  RecordingQuitWait(const RecordingQuitWait&) = delete;
  RecordingQuitWait& operator=(const RecordingQuitWait&) = delete;

  // `done` runs once: at once when nothing is in flight, else when the recording is saved or
  // the limit has passed, together with the `done` of every request before it. `saved` is
  // false when the limit cut the wait short.
  void request(std::function<void(bool saved)> done);
  // A request is waiting.
  [[nodiscard]] bool isWaiting() const { return waiting_; }

 private:
  void end(bool saved);

  RecordingModel& recording_;
  Scheduler& main_;
  Logger log_{kAppLogSubsystem, "Recording"};
  bool waiting_ = false;
  std::optional<bool> result_;  // saved, once the wait has ended
  std::vector<std::function<void(bool)>> waiters_;
  std::shared_ptr<WorkItem> notice_;
  std::shared_ptr<WorkItem> limit_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace cw
