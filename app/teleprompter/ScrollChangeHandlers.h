// ScrollChangeHandlers: connects a view's ScrollEngine to the model. Four handlers, one per
// observed value: transitionToken folds the motion so far, speed folds the motion at the old
// speed, scrollResetToken returns to the top, speechScrollProportion steps toward the spoken
// position. Each runs once per real change of its value (an assignment of the value it
// already holds is no change) and never for the value present at construction.
//
// Handlers run at the assignment, with `clock.now()` as the moment of the change, so a
// model operation's changes are handled in the order the model makes them; a restart moves
// the transition token before the reset token, which folds first and then returns to the
// top.
//
//   ScrollEngine engine(clock.now());
//   ScrollChangeHandlers handlers(model, engine, clock);  // declared after the engine
//
// Main thread only. The engine and the model must outlive the handlers.
#pragma once

#include <cstdint>

#include "app/teleprompter/ScrollEngine.h"
#include "platform/foundation/Observable.h"

namespace cw {

class TeleprompterModel;

class ScrollChangeHandlers {
 public:
  ScrollChangeHandlers(const TeleprompterModel& model, ScrollEngine& engine, const Clock& clock);
  ScrollChangeHandlers(const ScrollChangeHandlers&) = delete;
  ScrollChangeHandlers& operator=(const ScrollChangeHandlers&) = delete;

 private:
  const TeleprompterModel& model_;
  ScrollEngine& engine_;
  const Clock& clock_;
  std::int64_t lastTransitionToken_ = 0;
  double lastSpeed_ = 0;
  std::int64_t lastResetToken_ = 0;
  double lastProportion_ = 0;
  CancellableBag tokens_;
};

}  // namespace cw
