/*
 * Maps each redraw schedule to its minimum interval and to whether it should run for the current
 * scroll state.
 */
#include "app/teleprompter/ViewTimeline.h"

namespace cw {

Duration minimumInterval(ViewTimeline timeline) {
  using std::chrono::duration_cast;
  switch (timeline) {
    // The fraction of a second is converted with duration_cast, which truncates toward zero in
    // Duration's units.
    case ViewTimeline::scrollText: return duration_cast<Duration>(std::chrono::duration<double>(1.0 / 60));
    case ViewTimeline::countdownBar: return duration_cast<Duration>(std::chrono::duration<double>(1.0 / 30));
    case ViewTimeline::progressLine: return std::chrono::milliseconds(100);
    case ViewTimeline::readout: return std::chrono::milliseconds(250);
  }
  return std::chrono::milliseconds(250);
}

bool timelineRuns(ViewTimeline timeline, const ScrollInputs& in) {
  switch (timeline) {
    case ViewTimeline::scrollText: return in.isPlaying || in.isCountingDown || in.isScrubbing;
    case ViewTimeline::countdownBar: return in.isCountingDown;
    case ViewTimeline::progressLine:
    case ViewTimeline::readout: return in.isPlaying || in.isScrubbing;
  }
  return false;
}

}  // namespace cw
