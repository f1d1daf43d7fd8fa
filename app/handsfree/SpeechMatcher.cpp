/*
 * Keeps the reader's place in the script from speech transcripts. process looks for the spoken
 * tail in a window ahead of the confirmed word, and a hit moves the position through advanceTo,
 * which also resets the window and the no-match streak. Misses build a streak that grows the
 * window and, while speech is reported, lets backwardReanchor search the words behind.
 */
#include "app/handsfree/SpeechMatcher.h"

#include <algorithm>
#include <span>

#include "app/handsfree/SpeechMatching.h"

namespace cw {

void SpeechMatcher::load(std::string_view script) {
  script_ = SpeechScript::load(script);
  reset();
}

void SpeechMatcher::reset() {
  confirmedWordIndex_ = 0;
  confirmedCharOffset_ = 0;
  noMatchStreakStart_.reset();
  searchWindowBase_ = kInitialSearchWindow;
}

double SpeechMatcher::scrollProportion(long index) const {
  const auto& words = script_.words;
  if (words.empty() || script_.totalLineCount < 1) return 0;
  const long last = long(words.size()) - 1;
  const ScriptWord& w = words[std::size_t(std::clamp(index, 0L, last))];
  const double fraction = w.wordsInLine < 2 ? 0.0 : double(w.wordInLineIndex) / double(w.wordsInLine);
  const double p = (double(w.lineIndex) + fraction + lookAheadLines_) / double(script_.totalLineCount);
  // The negated test also sends NaN to 0.
  if (!(p > 0)) return 0;
  return p >= 1 ? 1 : p;
}

SpeechMatcher::Advance SpeechMatcher::advanceTo(long target, bool backward) {
  const long last = long(script_.words.size()) - 1;
  Advance a{target, script_.words[std::size_t(std::min(last, target))].charOffset, scrollProportion(target), backward};
  confirmedWordIndex_ = a.index;
  confirmedCharOffset_ = a.charOffset;
  noMatchStreakStart_.reset();
  searchWindowBase_ = kInitialSearchWindow;
  return a;
}

SpeechMatcher::Outcome SpeechMatcher::process(std::string_view transcript, MonoTime now) {
  Outcome outcome;
  const long c0 = confirmedWordIndex_;
  const bool shortTail = c0 < kShortTailBelowIndex;
  const std::vector<std::string> tail = normalizedTail(transcript, shortTail ? 2 : 4);
  if (tail.empty()) return outcome;

  const long count = long(script_.words.size());
  const long c = confirmedWordIndex_;
  const long end = std::min(count, c + searchWindowBase_);
  if (end <= c) {
    outcome.steps.emplace_back(TrackingStatus::tracking);
    return outcome;
  }
  outcome.evaluated = true;
  const auto window = std::span<const ScriptWord>(script_.words).subspan(std::size_t(c), std::size_t(end - c));

  if (auto m = findMatch(tail, window, shortTail ? 1 : 3)) {
    // The window starts at the confirmed word, so a hit at offset 0 moves nothing. From word 5, a
    // hit at offset 15 gives min(17, 20) = 17.
    const long target = std::min(confirmedWordIndex_ + kMaxAdvance, c + long(*m));
    if (confirmedWordIndex_ < target) outcome.steps.emplace_back(advanceTo(target, false));
    return outcome;
  }

  if (!noMatchStreakStart_) noMatchStreakStart_ = now;
  const double elapsed = toSeconds(now - *noMatchStreakStart_);
  // The streak start stays, so after 3 s every further miss doubles the window again, capped at
  // the words left.
  if (elapsed > kWindowGrowAfterSeconds)
    searchWindowBase_ = std::min(count - confirmedWordIndex_, 2 * searchWindowBase_);
  outcome.steps.emplace_back(vadIsSpeaking_ ? TrackingStatus::reAnchoring : TrackingStatus::offScript);
  if (elapsed > kBackwardAfterSeconds && vadIsSpeaking_) backwardReanchor(tail, outcome);
  return outcome;
}

void SpeechMatcher::backwardReanchor(const std::vector<std::string>& tail, Outcome& outcome) {
  // Example: from word 50 the span is words 20...49, and a hit at offset 25 re-anchors to word 45.
  const long low = std::max(0L, confirmedWordIndex_ - kBackwardSpan);
  const long high = confirmedWordIndex_;
  if (high <= low) return;
  const auto before = std::span<const ScriptWord>(script_.words).subspan(std::size_t(low), std::size_t(high - low));
  if (auto m = findMatch(tail, before, kBackwardMinMatches)) outcome.steps.emplace_back(advanceTo(low + long(*m), true));
}

}  // namespace cw
