/*
 * Tests how RemoteCommand turns JSON into a command. parse takes raw text, fromJson takes an
 * already decoded nlohmann value, and both return an empty optional for anything that is not an
 * object with an exactly named type and, where needed, a valid value. The table sets out the
 * rules: six commands ignore "value"; setSpeed and setFontSize take any finite JSON number
 * unclamped; loadSlot takes only whole numbers 0 to 4, checked before narrowing. A last test
 * round-trips every remoteCommandName through fromJson.
 */
#include "app/remote/codec/RemoteCommand.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace cw::test {
namespace {

using Kind = RemoteCommand::Kind;

// The helpers build expected commands: the second field holds the numeric value, and the third
// holds the slot index, zero where unused.
RemoteCommand plain(Kind kind) { return RemoteCommand{kind, 0, 0}; }
RemoteCommand valued(Kind kind, double v) { return RemoteCommand{kind, v, 0}; }
RemoteCommand slot(int i) { return RemoteCommand{Kind::loadSlot, 0, i}; }

TEST(RemoteCommand, ParsesTheWireForms) {
  const struct {
    const char* text;
    std::optional<RemoteCommand> command;
  } cases[] = {
      // The six commands without a value; "value" is not looked at.
      {R"({"type":"togglePlay"})", plain(Kind::togglePlay)},
      {R"({"type":"scrubReverse"})", plain(Kind::scrubReverse)},
      {R"({"type":"scrubForward"})", plain(Kind::scrubForward)},
      {R"({"type":"reset"})", plain(Kind::reset)},
      {R"({"type":"toggleVirtualCamera"})", plain(Kind::toggleVirtualCamera)},
      {R"({"type":"toggleRecord"})", plain(Kind::toggleRecord)},
      {R"({"type":"togglePlay","value":"anything","extra":[1,2]})", plain(Kind::togglePlay)},
      {R"( { "value" : null , "type" : "reset" } )", plain(Kind::reset)},
      // Speed and font size: any JSON number, unclamped here.
      {R"({"type":"setSpeed","value":500})", valued(Kind::setSpeed, 500)},
      {R"({"type":"setSpeed","value":0.5})", valued(Kind::setSpeed, 0.5)},
      {R"({"type":"setSpeed","value":75})", valued(Kind::setSpeed, 75)},
      {R"({"type":"setSpeed","value":-3e2})", valued(Kind::setSpeed, -300)},
      {R"({"type":"setSpeed","value":18446744073709551615})", valued(Kind::setSpeed, 18446744073709551615.0)},
      {R"({"type":"setFontSize","value":3})", valued(Kind::setFontSize, 3)},
      {R"({"type":"setFontSize","value":100})", valued(Kind::setFontSize, 100)},
      {R"({"type":"setFontSize","value":13.5})", valued(Kind::setFontSize, 13.5)},
      {R"({"type":"setSpeed","value":"75"})", std::nullopt},
      {R"({"type":"setSpeed"})", std::nullopt},
      {R"({"type":"setSpeed","value":null})", std::nullopt},
      {R"({"type":"setSpeed","value":true})", std::nullopt},
      {R"({"type":"setSpeed","value":[75]})", std::nullopt},
      {R"({"type":"setSpeed","value":1e400})", std::nullopt},  // not JSON that can be read
      // Slots: whole numbers 0...4 only, tested before narrowing.
      {R"({"type":"loadSlot","value":2})", slot(2)},
      {R"({"type":"loadSlot","value":2.0})", slot(2)},
      {R"({"type":"loadSlot","value":0})", slot(0)},
      {R"({"type":"loadSlot","value":-0.0})", slot(0)},
      {R"({"type":"loadSlot","value":4})", slot(4)},
      {R"({"type":"loadSlot","value":2.5})", std::nullopt},
      {R"({"type":"loadSlot","value":5})", std::nullopt},
      {R"({"type":"loadSlot","value":7})", std::nullopt},
      {R"({"type":"loadSlot","value":-1})", std::nullopt},
      {R"({"type":"loadSlot","value":-1.0})", std::nullopt},
      {R"({"type":"loadSlot","value":4294967298})", std::nullopt},  // 2 after narrowing to 32 bits
      {R"({"type":"loadSlot","value":18446744073709551615})", std::nullopt},
      {R"({"type":"loadSlot","value":-9223372036854775808})", std::nullopt},
      {R"({"type":"loadSlot","value":1e300})", std::nullopt},
      {R"({"type":"loadSlot","value":"2"})", std::nullopt},
      {R"({"type":"loadSlot","value":false})", std::nullopt},
      {R"({"type":"loadSlot"})", std::nullopt},
      // Type: a string naming a command exactly.
      {R"({"type":"toggleplay"})", std::nullopt},
      {R"({"type":"TogglePlay"})", std::nullopt},
      {R"({"type":" togglePlay"})", std::nullopt},
      {R"({"type":"state"})", std::nullopt},
      {R"({"type":1})", std::nullopt},
      {R"({"type":null})", std::nullopt},
      {R"({"Type":"togglePlay"})", std::nullopt},
      {R"({})", std::nullopt},
      // Not an object.
      {R"(["togglePlay"])", std::nullopt},
      {R"([{"type":"togglePlay"}])", std::nullopt},
      {R"(42)", std::nullopt},
      {R"("togglePlay")", std::nullopt},
      {R"(null)", std::nullopt},
      {R"({"type":"togglePlay"} x)", std::nullopt},
      {R"({"type":"togglePlay")", std::nullopt},
      {"", std::nullopt},
  };
  // Comparing optionals means a wrong kind, value or slot, or an unexpected accept or reject,
  // shows up with its input in the trace.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(RemoteCommand::parse(c.text), c.command);
  }
}

TEST(RemoteCommand, FromJsonTakesADecodedObject) {
  // The second case passes an unsigned 3, so unsigned JSON integers are accepted as slots.
  EXPECT_EQ(RemoteCommand::fromJson(nlohmann::json{{"type", "setSpeed"}, {"value", 42}}), valued(Kind::setSpeed, 42));
  EXPECT_EQ(RemoteCommand::fromJson(nlohmann::json{{"type", "loadSlot"}, {"value", 3u}}), slot(3));
  EXPECT_EQ(RemoteCommand::fromJson(nlohmann::json::array({1, 2})), std::nullopt);
  EXPECT_EQ(RemoteCommand::fromJson(nlohmann::json("reset")), std::nullopt);
}

TEST(RemoteCommand, NamesMatchTheWire) {
  for (Kind kind : {Kind::setSpeed, Kind::setFontSize, Kind::loadSlot, Kind::togglePlay, Kind::scrubReverse,
                    Kind::scrubForward, Kind::reset, Kind::toggleVirtualCamera, Kind::toggleRecord}) {
    const std::string name(remoteCommandName(kind));
    SCOPED_TRACE(name);
    // The value is 1 so that loadSlot gets a valid slot; the commands without a value ignore it.
    const auto parsed = RemoteCommand::fromJson(nlohmann::json{{"type", name}, {"value", 1}});
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->kind, kind);
  }
}

}  // namespace
}  // namespace cw::test
