// SliderScale: a continuous slider over a closed range on a control that moves in whole
// steps. The two ends of the control give exactly the range's ends; a value outside the range
// (or not a number) shows at the nearer end (the lower one for NaN).
//
//   SliderScale scale(0.0, 1.0);
//   scale.valueAt(scale.steps()) == 1.0;   scale.positionOf(0.75) == 7500;
//
// Pure; any thread.
#pragma once

namespace cw {

class SliderScale {
 public:
  static constexpr int kSteps = 10000;

  // A reversed range is put in order.
  SliderScale(double lower, double upper);

  [[nodiscard]] double lower() const { return lower_; }
  [[nodiscard]] double upper() const { return upper_; }
  [[nodiscard]] int steps() const { return kSteps; }
  [[nodiscard]] double valueAt(int position) const;
  [[nodiscard]] int positionOf(double value) const;

 private:
  double lower_;
  double upper_;
};

}  // namespace cw
