// MovieTimeline: where appended media lands on a movie's time line. Video: ticks of
// 1/kVideoTimeScale s from the session's start; a frame before the start, or whose time does not
// increase past the last kept frame's, is dropped. Audio: trimmed to the start, the first kept
// sample anchored there, later blocks placed by sample count; a block that comes later than
// the count expects (a dropped block, a capture hole) is preceded by silence, one that overlaps
// what was placed loses the overlap.
//
//   MovieTimeline t;
//   t.start(firstFrame->hostTime());
//   if (auto ticks = t.videoTicks(frame->hostTime())) encode(frame, *ticks);
//   AudioPlacement p = t.placeAudio(block.hostTime, block.frameCount(), block.sampleRate);
//
// One thread at a time; pure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace cw::detail {

struct AudioPlacement {
  bool keep = false;              // false: drop the whole block
  std::size_t skipFrames = 0;     // leading frames of the block not written
  std::size_t silenceFrames = 0;  // frames of silence, at the block's rate, written before it
  // Of the first kept block only: its first kept frame's time after the start, in ns.
  std::optional<std::int64_t> anchorOffset;
};

class MovieTimeline {
 public:
  static constexpr int kVideoTimeScale = 90000;  // ticks per second
  // Lateness or overlap of an audio block tolerated before silence is added or frames cut.
  static constexpr std::int64_t kAudioSlackNs = 20'000'000;

  // Host times in ns; media time 0 is `origin`.
  void start(std::int64_t origin);
  [[nodiscard]] bool started() const { return started_; }

  // The frame's time in ticks, or none when it is dropped.
  [[nodiscard]] std::optional<std::int64_t> videoTicks(std::int64_t hostTime);
  // Where a block of `frames` frames at `rate` frames per second, its first frame at
  // `hostTime`, goes. Before start(), or with a rate that is not finite and positive: dropped.
  [[nodiscard]] AudioPlacement placeAudio(std::int64_t hostTime, std::size_t frames, double rate);

 private:
  bool started_ = false;
  std::int64_t origin_ = 0;
  std::optional<std::int64_t> lastTicks_;
  bool audioAnchored_ = false;
  double audioNextNs_ = 0;  // host time the next block is expected at
};

}  // namespace cw::detail
