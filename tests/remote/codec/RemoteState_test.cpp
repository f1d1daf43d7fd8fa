/*
 * Tests RemoteState::json, which writes the state as one compact JSON object: a type tag and ten
 * fields in a fixed order. It returns nullopt instead when any of its three floating-point fields
 * is not finite. The test also covers the two static helpers that derive the slots array and the
 * active slot index from the slot texts and the current script.
 */
#include "app/remote/codec/RemoteState.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

namespace cw::test {
namespace {

// Each value differs from the defaults that NoSlotsAndNoActiveSlot shows (direction 1, activeSlot
// -1), so the expected text proves both field order and that each field is copied.
RemoteState sample() {
  RemoteState s;
  s.isPlaying = true;
  s.isCountingDown = false;
  s.isScrubbing = true;
  s.direction = -1;
  s.speed = 40;
  s.fontSize = 13.5;
  s.virtualCameraEnabled = false;
  s.isRecording = true;
  s.slots = {false, true, true, false, false};
  s.activeSlot = 2;
  return s;
}

TEST(RemoteState, JsonTextIsCompactInFieldOrder) {
  EXPECT_EQ(sample().json(),
            R"({"type":"state","isPlaying":true,"isCountingDown":false,"isScrubbing":true,"direction":-1,)"
            R"("speed":40,"fontSize":13.5,"virtualCameraEnabled":false,"isRecording":true,)"
            R"("slots":[false,true,true,false,false],"activeSlot":2})");
}

TEST(RemoteState, HasExactlyElevenMembers) {
  // Parsing the text back proves it is valid JSON; the type tag plus ten state fields make eleven
  // members.
  const auto parsed = nlohmann::json::parse(*sample().json());
  ASSERT_TRUE(parsed.is_object());
  EXPECT_EQ(parsed.size(), 11u);
  EXPECT_EQ(parsed["type"], "state");
  EXPECT_EQ(parsed["activeSlot"], 2);
  EXPECT_EQ(parsed["slots"].size(), 5u);
}

// Doubles are written in the shortest text that reads back to the same value. Whole numbers have
// no decimal point up to 1e20, 1e21 and 1e-7 switch to exponent form, and negative zero keeps its
// sign.
TEST(RemoteState, NumbersInShortestForm) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {40, "40"}, {1, "1"}, {-1, "-1"}, {200, "200"}, {0.5, "0.5"}, {0.1, "0.1"}, {13.25, "13.25"},
      {1.0 / 3.0, "0.3333333333333333"}, {100000, "100000"}, {1e20, "100000000000000000000"}, {1e21, "1e+21"}, {0.000001, "0.000001"},
      {1e-7, "1e-07"}, {0, "0"}, {-0.0, "-0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    RemoteState s;
    s.speed = c.value;
    const auto text = s.json();
    ASSERT_TRUE(text.has_value());
    // The match includes the following comma, so an expected 40 cannot pass on output such as 400.
    EXPECT_NE(text->find(std::string(R"("speed":)") + c.text + ","), std::string::npos) << *text;
    EXPECT_DOUBLE_EQ(nlohmann::json::parse(*text)["speed"].get<double>(), c.value);
  }
}

// NaN and both infinities have no JSON spelling, so a bad value in direction, speed or fontSize
// makes json() return nullopt rather than text.
TEST(RemoteState, NonFiniteNumbersAreNotSent) {
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()}) {
    RemoteState s = sample();
    s.direction = bad;
    EXPECT_FALSE(s.json().has_value());
    s = sample();
    s.speed = bad;
    EXPECT_FALSE(s.json().has_value());
    s = sample();
    s.fontSize = bad;
    EXPECT_FALSE(s.json().has_value());
  }
}

TEST(RemoteState, NoSlotsAndNoActiveSlot) {
  RemoteState s;
  s.speed = 40;
  s.fontSize = 13;
  EXPECT_EQ(s.json(),
            R"({"type":"state","isPlaying":false,"isCountingDown":false,"isScrubbing":false,"direction":1,)"
            R"("speed":40,"fontSize":13,"virtualCameraEnabled":false,"isRecording":false,"slots":[],"activeSlot":-1})");
}

// A slot is filled when it holds anything besides whitespace, Unicode spaces included. The active
// slot is the lowest index whose text exactly equals the script, and a blank script never counts;
// otherwise it is -1.
TEST(RemoteState, SlotsAndActiveSlot) {
  const struct {
    const char* name;
    std::vector<std::string> slots;
    std::string script;
    std::vector<bool> filled;
    int active;
  } cases[] = {
      {"blank slots and the script in the third", {"", " \n", "Hello"}, "Hello", {false, false, true}, 2},
      {"two equal slots give the lower index", {"", "Same", "Same"}, "Same", {false, true, true}, 1},
      {"a blank script never matches a blank slot", {"", "x"}, "", {false, true}, -1},
      {"whitespace script equal to a whitespace slot", {"\t", "x"}, "\t", {false, true}, -1},
      {"equal means exactly equal", {"Hello ", "hello"}, "Hello", {true, true}, -1},
      {"unicode spaces are blank", {"\u00A0\u2028\u3000", "\u0085"}, "x", {false, false}, -1},
      {"five slots, last active", {"a", "b", "c", "d", "e"}, "e", {true, true, true, true, true}, 4},
      {"no slots", {}, "x", {}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RemoteState::filledSlots(c.slots), c.filled);
    EXPECT_EQ(RemoteState::activeSlotIndex(c.slots, c.script), c.active);
  }
}

}  // namespace
}  // namespace cw::test
