/*
 * Tests SpeechMatcher by loading a script, feeding it recognizer transcripts at fixed monotonic
 * times, and checking the confirmed word index, the steps each Outcome carries, the no-match
 * streak start and the search window base. Each step is either a TrackingStatus or an Advance
 * holding index, char offset, scroll proportion and a jump flag. Voice activity comes from
 * setVadIsSpeaking, and setLookAheadLines changes the scroll proportion. Both change what later
 * process calls return. The helpers build scripts of words that no one-edit match can confuse,
 * plus the Advance an ordinary forward move should produce.
 */
#include "app/handsfree/SpeechMatcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace cw::test {
namespace {

// 35 words on 4 lines.
constexpr const char* kMatcherScript =
    "Good morning everyone and welcome to the show\n"           // 0-7
    "Today we will talk about the weather and the news\n"       // 8-17
    "Then we will take your calls from all over the country\n"  // 18-28
    "Thank you for joining us tonight";                         // 29-34

// Words no two of which are within one edit of each other: "aaaa", "bbbb", ..., "aaaazz", ...
std::string distinctWords(int count) {
  // Word i is its letter ('a' + i % 26) four times, then two 'z's per full pass of the alphabet,
  // so i = 27 gives "bbbbzz"; every word is followed by a space.
  std::string s;
  for (int i = 0; i < count; ++i) s += std::string(4, char('a' + i % 26)) + std::string(std::size_t(2 * (i / 26)), 'z') + " ";
  return s;
}
// Builds the same word as distinctWords without the trailing space, so word(i) is word i of any
// distinctWords script.
std::string word(int i) { return std::string(4, char('a' + i % 26)) + std::string(std::size_t(2 * (i / 26)), 'z'); }

// Every time is one hour past the MonoTime origin plus the given seconds, so streak starts compare
// directly against at(...) values.
MonoTime at(double seconds) { return MonoTime(std::chrono::hours(1)) + durationFromSeconds(seconds); }

using Step = SpeechMatcher::Step;
using Advance = SpeechMatcher::Advance;

Step forward(const SpeechMatcher& m, long index) {
  // The last field is false for a normal forward move; the re-anchoring test expects true after a
  // jump back.
  return Advance{index, m.words()[std::size_t(index)].charOffset, m.scrollProportion(index), false};
}

TEST(SpeechMatcher, ReadingInOrderAdvances) {
  SpeechMatcher m;
  m.load(kMatcherScript);
  // A recognizer's growing session transcript, three words more each time, with one misheard word.
  struct Case {
    std::string transcript;
    long index;
  };
  // The confirmed index is the script index of the last transcript word that hits, e.g. "today" is
  // word 8.
  std::vector<Case> cases = {
      {"good", 0},  // the last hit is the confirmed word itself
      {"good morning everyone", 2},
      {"good morning everyone and welcome to", 5},
      {"good morning everyone and welcome to the show today", 8},
      {"good morning everyone and welcome to the show today we will talk", 11},
      {"good morning everyone and welcome to the show today we will talk about the wether", 14},  // one edit
      {"good morning everyone and welcome to the show today we will talk about the wether and the news", 17},
  };
  double t = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.transcript);
    const long before = m.confirmedWordIndex();
    // Results come 0.4 s apart and every one matches, so no no-match streak starts here.
    SpeechMatcher::Outcome o = m.process(c.transcript, at(t += 0.4));
    EXPECT_TRUE(o.evaluated);
    EXPECT_EQ(m.confirmedWordIndex(), c.index);
    // An unchanged position must produce no step at all, not a repeated Advance.
    if (c.index == before) {
      EXPECT_TRUE(o.steps.empty());
    } else {
      ASSERT_EQ(o.steps.size(), 1u);
      EXPECT_EQ(o.steps[0], forward(m, c.index));
      EXPECT_EQ(m.confirmedCharOffset(), m.words()[std::size_t(c.index)].charOffset);
    }
  }
}

TEST(SpeechMatcher, TailStartingBehindThePositionDoesNotMatch) {
  // From index 3 on the window begins at the confirmed word, and a miss ends the scan: a tail
  // whose first word lies behind the position cannot match until newer words push it out.
  SpeechMatcher m;
  m.load(kMatcherScript);
  m.process("good morning everyone and welcome to", at(1));
  ASSERT_EQ(m.confirmedWordIndex(), 5);
  // The tail misses, so the position holds and the outcome is a single offScript status.
  SpeechMatcher::Outcome o = m.process("good morning everyone and welcome to the", at(2));
  EXPECT_EQ(o.steps, std::vector<Step>{TrackingStatus::offScript});
  EXPECT_EQ(m.confirmedWordIndex(), 5);
  o = m.process("good morning everyone and welcome to the show today", at(3));
  EXPECT_EQ(m.confirmedWordIndex(), 8);
  // The match at 3 s ends the streak that the miss at 2 s started.
  EXPECT_FALSE(m.noMatchStreakStart());
}

TEST(SpeechMatcher, BelowIndexThreeOneWordIsEnough) {
  struct Case {
    const char* transcript;
    long index;
  };
  // "zebra morning" stays at 0 because the first miss ends the scan before "morning"; "morning
  // zebra" keeps the hit found before the miss; "welcome" shows one hit suffices while the
  // position is still 0, even four words ahead.
  for (Case c : {Case{"morning", 1}, Case{"everyone", 2}, Case{"and", 3}, Case{"zebra morning", 0},
                 Case{"morning zebra", 1}, Case{"welcome", 4}}) {
    SCOPED_TRACE(c.transcript);
    SpeechMatcher m;
    m.load(kMatcherScript);
    m.process(c.transcript, at(1));
    EXPECT_EQ(m.confirmedWordIndex(), c.index);
  }
}

TEST(SpeechMatcher, OffScriptHoldsAndTheWindowGrowsAfterThreeSeconds) {
  for (bool speaking : {false, true}) {
    SCOPED_TRACE(speaking);
    SpeechMatcher m;
    m.load(kMatcherScript);
    m.process("good morning everyone and welcome to the show today we will talk", at(0));
    ASSERT_EQ(m.confirmedWordIndex(), 11);
    m.setVadIsSpeaking(speaking);
    // While voice activity reports speech, an off-script result shows reAnchoring instead of
    // offScript.
    const TrackingStatus shown = speaking ? TrackingStatus::reAnchoring : TrackingStatus::offScript;
    struct Case {
      double time;
      long window;
    };
    // 24 words are left after the confirmed one's start: the window stops growing there.
    for (Case c : {Case{10, 20}, Case{11, 20}, Case{13, 20}, Case{13.5, 24}, Case{14, 24}}) {
      SCOPED_TRACE(c.time);
      SpeechMatcher::Outcome o = m.process("is the pizza here yet", at(c.time));
      EXPECT_TRUE(o.evaluated);
      EXPECT_EQ(o.steps, std::vector<Step>{shown});
      EXPECT_EQ(m.confirmedWordIndex(), 11);
      EXPECT_EQ(m.noMatchStreakStart(), at(10));
      EXPECT_EQ(m.searchWindowBase(), c.window);
    }
    // Back on the script: the streak ends and the window is 20 again.
    m.process("talk about the weather", at(15));
    // "weather" is word 14, within the 20-word window from 11.
    EXPECT_EQ(m.confirmedWordIndex(), 14);
    EXPECT_FALSE(m.noMatchStreakStart());
    EXPECT_EQ(m.searchWindowBase(), 20);
  }
}

TEST(SpeechMatcher, WindowDoublesResultByResult) {
  SpeechMatcher m;
  m.load(distinctWords(200));
  ASSERT_EQ(m.words().size(), 200u);
  std::vector<long> windows;
  // The streak starts at 0; at 3.5 s the window doubles to 40, then doubles on each later result
  // (80, 160) until the 200-word script caps it.
  for (double t : {0.0, 3.5, 4.0, 4.5, 5.0, 5.5}) {
    m.process("nothing like it", at(t));
    windows.push_back(m.searchWindowBase());
  }
  EXPECT_EQ(windows, (std::vector<long>{20, 40, 80, 160, 200, 200}));
}

TEST(SpeechMatcher, AJumpBackReAnchorsAfterSixSecondsOfSpeakingOffScript) {
  SpeechMatcher m;
  m.load(kMatcherScript);
  // The overlapping chunks all arrive at time 0 and end on "calls", word 23.
  for (const char* t : {"good morning everyone", "and welcome to", "to the show today", "today we will talk",
                        "talk about the weather", "weather and the news", "news then we will", "will take your calls"})
    m.process(t, at(0));
  ASSERT_EQ(m.confirmedWordIndex(), 23);
  m.setVadIsSpeaking(true);

  // The presenter goes back to line 2: nothing ahead matches.
  const std::string back = "we will talk about the weather";
  EXPECT_EQ(m.process(back, at(1)).steps, std::vector<Step>{TrackingStatus::reAnchoring});
  // A streak exactly 6 s long does not yet re-anchor; the jump needs more than 6 s.
  EXPECT_EQ(m.process(back, at(7)).steps, std::vector<Step>{TrackingStatus::reAnchoring});  // exactly 6 s
  SpeechMatcher::Outcome o = m.process(back, at(7.1));
  ASSERT_EQ(o.steps.size(), 2u);
  EXPECT_EQ(o.steps[0], Step{TrackingStatus::reAnchoring});  // the status comes first
  // The jump confirms "weather", the last hit at 14, sets the jump flag, clears the streak and
  // resets the window to 20.
  EXPECT_EQ(o.steps[1], (Step{Advance{14, m.words()[14].charOffset, m.scrollProportion(14), true}}));
  EXPECT_EQ(m.confirmedWordIndex(), 14);
  EXPECT_FALSE(m.noMatchStreakStart());
  EXPECT_EQ(m.searchWindowBase(), 20);
}

TEST(SpeechMatcher, NoJumpBackWhileSilentOrWithFewerThanFourHits) {
  struct Case {
    const char* name;
    bool speaking;
    std::string tail;
  };
  for (const Case& c : {Case{"silent", false, "we will talk about the weather"},
                        Case{"three of four", true, "talk about the zebra"}}) {
    SCOPED_TRACE(c.name);
    SpeechMatcher m;
    m.load(kMatcherScript);
    for (const char* t : {"good morning everyone", "and welcome to", "to the show today", "today we will talk",
                          "talk about the weather", "weather and the news", "news then we will"})
      m.process(t, at(0));
    const long position = m.confirmedWordIndex();
    m.setVadIsSpeaking(c.speaking);
    m.process(c.tail, at(1));
    SpeechMatcher::Outcome o = m.process(c.tail, at(20));
    // Each call yields one status step and no Advance.
    EXPECT_EQ(o.steps.size(), 1u);
    EXPECT_EQ(m.confirmedWordIndex(), position);
  }
}

TEST(SpeechMatcher, RepeatedPhraseConfirmsTheNearestOccurrence) {
  SpeechMatcher m;
  m.load("thank you very much for coming thank you very much indeed");
  m.process("thank you", at(0));
  EXPECT_EQ(m.confirmedWordIndex(), 1);
  m.process("thank you very much", at(1));
  // The nearest occurrence after the position wins, so "much" at 3 is confirmed rather than at 9.
  EXPECT_EQ(m.confirmedWordIndex(), 3);  // not 9
  m.process("thank you very much for coming thank", at(2));
  EXPECT_EQ(m.confirmedWordIndex(), 6);
  m.process("thank you very much for coming thank you very much", at(3));
  EXPECT_EQ(m.confirmedWordIndex(), 9);
}

TEST(SpeechMatcher, OneResultAdvancesAtMostTwelveWords) {
  SpeechMatcher m;
  m.load(distinctWords(30));
  m.process(word(2) + " " + word(3), at(0));
  ASSERT_EQ(m.confirmedWordIndex(), 3);
  // Hits at 4, 18, 19 and 20 would reach 20, but a single result may move at most 12 words past 3,
  // giving 15.
  SpeechMatcher::Outcome o = m.process(word(4) + " " + word(18) + " " + word(19) + " " + word(20), at(1));  // last hit at 20
  EXPECT_EQ(m.confirmedWordIndex(), 15);
  ASSERT_EQ(o.steps.size(), 1u);
  EXPECT_EQ(o.steps[0], forward(m, 15));
}

TEST(SpeechMatcher, NearTheEndAShortWindowCannotMatch) {
  SpeechMatcher m;
  m.load("one two three four five six");
  m.process("one two three four", at(0));
  ASSERT_EQ(m.confirmedWordIndex(), 3);
  m.process("four five six", at(1));
  ASSERT_EQ(m.confirmedWordIndex(), 5);  // the last word
  SpeechMatcher::Outcome o = m.process("four five six", at(2));
  // From the last word no window is left to match, so even a transcript that repeats the script's
  // end reports offScript.
  EXPECT_EQ(o.steps, std::vector<Step>{TrackingStatus::offScript});
  EXPECT_EQ(m.confirmedWordIndex(), 5);
}

TEST(SpeechMatcher, HitOnTheConfirmedWordNeitherEndsNorExtendsTheStreak) {
  SpeechMatcher m;
  m.load(kMatcherScript);
  m.process("good morning everyone", at(0));
  ASSERT_EQ(m.confirmedWordIndex(), 2);
  m.process("zebra", at(1));
  ASSERT_EQ(m.noMatchStreakStart(), at(1));
  // Seen 4 s into the streak, a hit on the confirmed word itself returns no steps, keeps the
  // streak start at 1 s and does not move.
  SpeechMatcher::Outcome o = m.process("everyone", at(5));
  EXPECT_TRUE(o.steps.empty());
  EXPECT_TRUE(o.evaluated);
  EXPECT_EQ(m.noMatchStreakStart(), at(1));
  EXPECT_EQ(m.confirmedWordIndex(), 2);
}

TEST(SpeechMatcher, EarlyStops) {
  SpeechMatcher empty;
  // Only spaces, commas and a line feed give no words, so process stops early with a tracking
  // status and evaluated false, and one line counts.
  empty.load(" ,, \n");
  SpeechMatcher::Outcome o = empty.process("hello there", at(0));
  EXPECT_EQ(o.steps, std::vector<Step>{TrackingStatus::tracking});
  EXPECT_FALSE(o.evaluated);
  EXPECT_EQ(empty.totalLineCount(), 1);
  EXPECT_EQ(empty.scrollProportion(0), 0);

  SpeechMatcher m;
  m.load(kMatcherScript);
  // A blank transcript is not evaluated and starts no streak.
  o = m.process(" \n ", at(0));
  EXPECT_TRUE(o.steps.empty());
  EXPECT_FALSE(o.evaluated);
  EXPECT_FALSE(m.noMatchStreakStart());
}

TEST(SpeechMatcher, LoadAndResetStartAgainAtWordZero) {
  SpeechMatcher m;
  m.load(kMatcherScript);
  m.process("good morning everyone", at(0));
  m.process("zebra", at(1));
  // A second miss 4 s into the streak grows the window past 20.
  m.process("zebra", at(5));
  ASSERT_NE(m.searchWindowBase(), 20);
  m.reset();
  EXPECT_EQ(m.confirmedWordIndex(), 0);
  EXPECT_EQ(m.confirmedCharOffset(), 0);
  EXPECT_EQ(m.searchWindowBase(), 20);
  EXPECT_FALSE(m.noMatchStreakStart());
  m.process("good morning everyone", at(6));
  // load replaces the words and restarts at word 0 even after progress on the old script.
  m.load("Another script");
  EXPECT_EQ(m.words().size(), 2u);
  EXPECT_EQ(m.confirmedWordIndex(), 0);
}

TEST(SpeechMatcher, ProportionIsLinePlusPlaceInLinePlusLookAheadOverLines) {
  SpeechMatcher m;
  m.load(kMatcherScript);
  EXPECT_DOUBLE_EQ(m.scrollProportion(0), 0.15 / 4);  // the first word of the first line
  EXPECT_DOUBLE_EQ(m.scrollProportion(11), (1 + 3.0 / 10 + 0.15) / 4);
  EXPECT_DOUBLE_EQ(m.scrollProportion(34), (3 + 5.0 / 6 + 0.15) / 4);
  // Indexes past the end clamp to the last word, and negative ones clamp to the first.
  EXPECT_DOUBLE_EQ(m.scrollProportion(1000), m.scrollProportion(34));
  EXPECT_DOUBLE_EQ(m.scrollProportion(-4), m.scrollProportion(0));

  SpeechMatcher single;
  single.load("Alone\nTogether again");
  // With a single word on its line the place fraction is 0/1.
  EXPECT_DOUBLE_EQ(single.scrollProportion(0), 0.15 / 2);  // one word: no fraction

  struct Case {
    double lookAhead;
    long index;
    double proportion;
  };
  // Results clamp to [0, 1]: look-ahead 10 at word 0 gives 10/4, and 0.9 at word 34 gives (3 + 5/6
  // + 0.9)/4, both capped at 1; -5 floors at 0; a NaN look-ahead gives 0.
  for (Case c : {Case{10, 0, 1}, Case{0.9, 34, 1}, Case{-5, 34, 0}, Case{std::numeric_limits<double>::quiet_NaN(), 3, 0},
                 Case{0, 0, 0}}) {
    SCOPED_TRACE(c.lookAhead);
    m.setLookAheadLines(c.lookAhead);
    EXPECT_EQ(m.scrollProportion(c.index), c.proportion);
  }
  for (double lookAhead : {0.0, 0.15, 0.5, 1.0, 3.0}) {
    m.setLookAheadLines(lookAhead);
    for (long i = 0; i < 35; ++i) {
      const double p = m.scrollProportion(i);
      EXPECT_GE(p, 0) << lookAhead << " " << i;
      EXPECT_LE(p, 1) << lookAhead << " " << i;
    }
  }
}

}  // namespace
}  // namespace cw::test
