// SpeechMatcher: the position half of speech tracking as a pure core. It holds the script's
// words and the confirmed position, takes each transcript of the current recognition session
// with the time it is handled, and returns what changed, in order: statuses and advances
// (forward, or a backward re-anchor). It applies its own advances at once.
//
// Rules: the spoken tail is 2 words while the confirmed index is below 3, else 4, matched
// in order against a window of searchWindowBase words starting at the confirmed word (1 hit
// needed below index 3, else 3). One result advances at most 12 words. A run of unmatched
// results shows off-script (re-anchoring while speaking), doubles the window once it is older
// than 3 s, and while speaking after 6 s tries the 30 words behind the position (4 hits).
//
//   SpeechMatcher m;
//   m.load(script);
//   SpeechMatcher::Outcome o = m.process("good morning everyone", now);
//   for (const auto& step : o.steps) ...
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "app/handsfree/SpeechScript.h"
#include "app/handsfree/TrackingStatus.h"
#include "platform/foundation/Clock.h"

namespace cw {

class SpeechMatcher {
 public:
  static constexpr long kInitialSearchWindow = 20;       // words
  static constexpr long kMaxAdvance = 12;                 // words per result
  static constexpr long kBackwardSpan = 30;               // words behind the position
  static constexpr int kBackwardMinMatches = 4;
  static constexpr long kShortTailBelowIndex = 3;         // below it: tail of 2, 1 hit
  static constexpr double kWindowGrowAfterSeconds = 3.0;
  static constexpr double kBackwardAfterSeconds = 6.0;
  static constexpr double kDefaultLookAheadLines = 0.15;  // lines

  struct Advance {
    long index = 0;
    long charOffset = 0;
    double proportion = 0;
    bool backward = false;
    friend bool operator==(const Advance&, const Advance&) = default;
  };
  using Step = std::variant<TrackingStatus, Advance>;
  struct Outcome {
    std::vector<Step> steps;
    bool evaluated = false;  // got past the early stops to the match; the session-age check follows
  };

  // Replaces the words and resets the position.
  void load(std::string_view script);
  // Back to word 0 with the initial window and no streak.
  void reset();
  Outcome process(std::string_view transcript, MonoTime now);

  // In 0...1: (line + place in the line + look-ahead) / lines, of word `index` (clamped to the words).
  [[nodiscard]] double scrollProportion(long index) const;

  [[nodiscard]] const std::vector<ScriptWord>& words() const { return script_.words; }
  [[nodiscard]] long totalLineCount() const { return script_.totalLineCount; }
  [[nodiscard]] long confirmedWordIndex() const { return confirmedWordIndex_; }
  [[nodiscard]] long confirmedCharOffset() const { return confirmedCharOffset_; }
  [[nodiscard]] long searchWindowBase() const { return searchWindowBase_; }
  [[nodiscard]] std::optional<MonoTime> noMatchStreakStart() const { return noMatchStreakStart_; }
  [[nodiscard]] double lookAheadLines() const { return lookAheadLines_; }
  void setLookAheadLines(double lines) { lookAheadLines_ = lines; }
  [[nodiscard]] bool vadIsSpeaking() const { return vadIsSpeaking_; }
  void setVadIsSpeaking(bool speaking) { vadIsSpeaking_ = speaking; }

 private:
  Advance advanceTo(long target, bool backward);
  void backwardReanchor(const std::vector<std::string>& tail, Outcome& outcome);

  SpeechScript script_;
  long confirmedWordIndex_ = 0;
  long confirmedCharOffset_ = 0;
  long searchWindowBase_ = kInitialSearchWindow;
  std::optional<MonoTime> noMatchStreakStart_;
  double lookAheadLines_ = kDefaultLookAheadLines;
  bool vadIsSpeaking_ = false;
};

}  // namespace cw
