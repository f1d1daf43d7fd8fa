// AlphaFade: one alpha animation at a time, stepped on a scheduler (the main queue; virtual time
// in tests). Each start begins a new generation: the fade it replaces takes no further step
// and its completion never runs, so a finished older fade cannot undo a newer show or hide.
// Alpha moves linearly from `from` to `to`; the last step delivers `to` exactly, then the
// completion runs. Pending steps hold the fade weakly and do nothing once it is gone.
//
//   AlphaFade fade(mainQueue);
//   fade.start(1.0, 0.0, durationFromSeconds(0.25), [&](double a) { window.setAlpha(a); },
//              [&] { window.orderOut(); window.setAlpha(1.0); });
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/foundation/Scheduler.h"

namespace cw {

class AlphaFade {
 public:
  static constexpr Duration kStepInterval = Duration(16'666'667);  // 60 steps per second

  // The scheduler must outlive the fade's pending steps, or the fade.
  explicit AlphaFade(Scheduler& scheduler, Duration stepInterval = kStepInterval);
  ~AlphaFade();
  AlphaFade(const AlphaFade&) = delete;
  AlphaFade& operator=(const AlphaFade&) = delete;

  // The scheduler's thread; never blocks. A zero or negative duration delivers `to` on the
  // scheduler's next turn.
  void start(double from, double to, Duration duration, std::function<void(double)> step,
             std::function<void()> done = {});
  // Stops the fade in progress where it is; its completion never runs. The scheduler's thread.
  void cancel();

  // The scheduler's thread.
  [[nodiscard]] bool isRunning() const;
  [[nodiscard]] std::uint64_t generation() const;

 private:
  struct State {
    std::uint64_t generation = 0;
    bool running = false;
    double from = 0, to = 0;
    MonoTime start;
    Duration duration{};
    std::function<void(double)> step;
    std::function<void()> done;
  };
  static void tick(const std::weak_ptr<State>& weak, std::uint64_t generation, Scheduler& scheduler,
                   Duration interval);

  Scheduler& scheduler_;
  Duration interval_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace cw
