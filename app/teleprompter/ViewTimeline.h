// ViewTimeline: the redraw schedules of the teleprompter views, each with its minimum
// interval and the state in which it runs. While the model neither plays, counts down nor
// scrubs, none runs, and the views redraw only when the model or their own state changes.
//
//   if (timelineRuns(ViewTimeline::scrollText, ScrollInputs::of(model)))
//     timer.start(minimumInterval(ViewTimeline::scrollText));
//
// Pure decisions.
#pragma once

#include <array>

#include "app/teleprompter/ScrollInputs.h"
#include "platform/foundation/Clock.h"

namespace cw {

enum class ViewTimeline {
  scrollText,    // 1/60 s while playing, counting down or scrubbing
  countdownBar,  // 1/30 s while counting down (the notch view's strip)
  progressLine,  // 0.1 s while playing or scrubbing
  readout,       // 0.25 s while playing or scrubbing
};

inline constexpr std::array<ViewTimeline, 4> kAllViewTimelines{ViewTimeline::scrollText, ViewTimeline::countdownBar,
                                                               ViewTimeline::progressLine, ViewTimeline::readout};

[[nodiscard]] Duration minimumInterval(ViewTimeline timeline);
[[nodiscard]] bool timelineRuns(ViewTimeline timeline, const ScrollInputs& in);

}  // namespace cw
