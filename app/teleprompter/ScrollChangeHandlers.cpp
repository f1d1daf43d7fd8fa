/*
 * Forwards real changes of four model values to the engine, each stamped with the clock's current
 * time.
 */
#include "app/teleprompter/ScrollChangeHandlers.h"

#include <cmath>

#include "app/model/TeleprompterModel.h"

namespace cw {
namespace {
// NaN repeated is no change either.
bool sameValue(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }
}  // namespace

ScrollChangeHandlers::ScrollChangeHandlers(const TeleprompterModel& model, ScrollEngine& engine, const Clock& clock)
    : model_(model), engine_(engine), clock_(clock) {
  // Seeded with the values present now; changes() delivers later assignments only.
  lastTransitionToken_ = model.transitionToken()();
  lastSpeed_ = model.speed()();
  lastResetToken_ = model.scrollResetToken()();
  lastProportion_ = model.speechScrollProportion()();

  // Attached in this order: transition, speed, reset, spoken position.
  model.transitionToken().changes().sink([this](std::int64_t token) {
    if (token == lastTransitionToken_) return;
    lastTransitionToken_ = token;
    engine_.commitOffsetOnTransition(ScrollInputs::of(model_), clock_.now());
  }).store(tokens_);
  model.speed().changes().sink([this](double speed) {
    if (sameValue(speed, lastSpeed_)) return;
    // The old speed is passed on so the motion since the anchor is folded at the rate actually
    // used, before the new speed applies.
    double old = lastSpeed_;
    lastSpeed_ = speed;
    engine_.commitOffsetOnSpeedChange(ScrollInputs::of(model_), old, clock_.now());
  }).store(tokens_);
  model.scrollResetToken().changes().sink([this](std::int64_t token) {
    if (token == lastResetToken_) return;
    lastResetToken_ = token;
    engine_.resetScroll(clock_.now());
  }).store(tokens_);
  // Only a new proportion steps the engine. sameValue also treats a repeated NaN as no change.
  model.speechScrollProportion().changes().sink([this](double proportion) {
    if (sameValue(proportion, lastProportion_)) return;
    lastProportion_ = proportion;
    engine_.followSpeech(ScrollInputs::of(model_), proportion, clock_.now());
  }).store(tokens_);
}

}  // namespace cw
