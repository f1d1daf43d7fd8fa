// Phones driving a real teleprompter model through the remote server on loopback: commands
// in, state messages out.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/model/TeleprompterModel.h"
#include "app/remote/RemoteControlWiring.h"
#include "app/remote/TeleprompterRemoteServer.h"
#include "tests/fakes/FakeFontLookup.h"
#include "tests/fakes/FakeRemoteRecordingActions.h"
#include "tests/fakes/FakeScreenProvider.h"
#include "tests/remote/detail/RemoteServerFixture.h"

namespace cw::test {
namespace {

using std::chrono::milliseconds;
using nlohmann::json;

// Joins a real server from the fixture to a wiring and a real model. The wiring needs `*server`,
// so makeServer runs first. The slots are filled before start so the state on connect already
// shows them.
class TeleprompterRemoteServerCommandsTest : public RemoteServerFixture {
 protected:
  void SetUp() override {
    makeServer();
    wiring = std::make_unique<RemoteControlWiring>(main, model, recording, *server);
    wiring->setupRemoteServer();
    model.setScriptSlots({"First take", "", "Second take", "", ""});
    startAndWaitUntilReady();
    main.runFor(milliseconds(60));  // the debounced push of the set-up has passed
  }
  // The wiring holds a reference to the server, so it is released first.
  void TearDown() override {
    wiring.reset();
    server.reset();
  }

  // The next state message, parsed.
  json nextState(WebSocketTestClient& phone) {
    const auto message = nextMessage(phone);
    if (!message || message->opcode != 0x1) return json();
    json state = json::parse(message->payload, nullptr, false);
    EXPECT_EQ(state.value("type", ""), "state");
    EXPECT_EQ(state.size(), 11u);
    return state;
  }

  std::unique_ptr<Preferences> prefs = Preferences::inMemory();
  FakeScreenProvider screens;
  FakeFontLookup fonts;
  TeleprompterModel model{*prefs, screens, fonts, main};
  FakeRemoteRecordingActions recording;
  std::unique_ptr<RemoteControlWiring> wiring;
};

// Slots 0 and 2 are filled. activeSlot is -1 because the script matches no slot.
TEST_F(TeleprompterRemoteServerCommandsTest, APhoneGetsTheStateWhenItConnects) {
  auto phone = connectPhone();
  const json state = nextState(*phone);
  EXPECT_EQ(state["speed"], model.speed()());
  EXPECT_EQ(state["fontSize"], model.fontSize()());
  EXPECT_EQ(state["slots"], json::array({true, false, true, false, false}));
  EXPECT_EQ(state["activeSlot"], -1);
  EXPECT_EQ(state["isPlaying"], false);
}

// The cases share one model in order, so effects build up: reset follows the scrubs, and
// togglePlay comes after the slot load.
TEST_F(TeleprompterRemoteServerCommandsTest, EveryCommandChangesTheModelAndAStateMessageComesBack) {
  auto phone = connectPhone();
  nextState(*phone);
  const struct {
    const char* command;
    std::function<void(const json&)> check;
  } cases[] = {
      {R"({"type":"setSpeed","value":500})", [&](const json& s) {
         EXPECT_EQ(model.speed()(), 200);
         EXPECT_EQ(s["speed"], 200);
       }},
      {R"({"type":"setFontSize","value":3})", [&](const json& s) {
         EXPECT_EQ(model.fontSize()(), 8);
         EXPECT_EQ(s["fontSize"], 8);
       }},
      {R"({"type":"loadSlot","value":2})", [&](const json& s) {
         EXPECT_EQ(model.script()(), "Second take");
         EXPECT_EQ(s["activeSlot"], 2);
       }},
      {R"({"type":"togglePlay"})", [&](const json& s) {
         EXPECT_TRUE(model.isCountingDown()());
         EXPECT_EQ(s["isCountingDown"], true);
       }},
      {R"({"type":"scrubReverse"})", [&](const json& s) {
         EXPECT_TRUE(model.isScrubbing()());
         EXPECT_EQ(s["isScrubbing"], true);
         EXPECT_EQ(s["direction"], -1);
       }},
      {R"({"type":"scrubForward"})", [&](const json& s) {
         EXPECT_EQ(model.direction()(), 1);
         EXPECT_EQ(s["direction"], 1);
       }},
      {R"({"type":"reset"})", [&](const json& s) {
         EXPECT_TRUE(model.atStart()());
         EXPECT_EQ(s["isScrubbing"], false);
         EXPECT_EQ(s["isPlaying"], false);
       }},
      {R"({"type":"toggleVirtualCamera"})", [&](const json& s) {
         EXPECT_TRUE(recording.virtualCameraEnabled());
         EXPECT_EQ(recording.virtualCameraAssignments, 1);
         EXPECT_EQ(s["virtualCameraEnabled"], true);
       }},
      {R"({"type":"toggleRecord"})", [&](const json& s) {
         EXPECT_TRUE(recording.isRecording());
         EXPECT_EQ(s["isRecording"], true);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    phone->sendText(c.command);
    const json state = nextState(*phone);
    ASSERT_TRUE(state.is_object());
    c.check(state);
    // The debounced push that follows the change, however late a busy machine sends it: the
    // phone is drained until it has been quiet for a while.
    main.runFor(milliseconds(60));
    // runUntil reports true whenever a message arrives within 150 ms, so the loop ends only after
    // 150 ms of silence.
    while (main.runUntil([&] { return phone->poll().has_value(); }, milliseconds(150))) {
    }
  }
}

// The second phone's arrival pushes a state to every phone, so the first phone has one extra
// message to drain.
TEST_F(TeleprompterRemoteServerCommandsTest, TwoPhonesBothGetTheStateAfterOneOfThemSendsACommand) {
  auto first = connectPhone();
  auto second = connectPhone();
  nextState(*first);
  nextState(*second);
  nextState(*first);  // the second phone's arrival is pushed to all
  first->sendText(R"({"type":"setSpeed","value":75})");
  for (WebSocketTestClient* phone : {first.get(), second.get()}) {
    const json state = nextState(*phone);
    EXPECT_EQ(state["speed"], 75);
  }
}

// Ten changes made without running the scheduler reach the phone as one push carrying the last
// value, 20 + 10 = 30.
TEST_F(TeleprompterRemoteServerCommandsTest, ABurstOfChangesReachesThePhoneAsOneMessage) {
  auto phone = connectPhone();
  nextState(*phone);
  for (int i = 1; i <= 10; ++i) model.setFontSize(20 + i);
  const json state = nextState(*phone);
  EXPECT_EQ(state["fontSize"], 30);
  main.runFor(milliseconds(100));
  EXPECT_FALSE(phone->poll().has_value());
}

// None of these produces a state message: text that is not JSON, truncated JSON, an array, a type
// in the wrong case, a string value, slot 7, invalid UTF-8, or a binary frame. The connection
// stays open.
TEST_F(TeleprompterRemoteServerCommandsTest, MalformedMessagesAreIgnoredAndTheConnectionStays) {
  auto phone = connectPhone();
  nextState(*phone);
  for (const char* text : {"hello", R"({"type":"togglePlay")", "[]", R"({"type":"TOGGLEPLAY"})",
                           R"({"type":"setSpeed","value":"75"})", R"({"type":"loadSlot","value":7})"}) {
    phone->sendText(text);
  }
  phone->sendFrame(0x1, "\xff\xfe");  // invalid UTF-8
  phone->sendFrame(0x2, "binary");
  phone->sendText(R"({"type":"setSpeed","value":33})");
  const json state = nextState(*phone);
  EXPECT_EQ(state["speed"], 33) << "the only answer is to the valid command";
  EXPECT_EQ(server->connectedCount()(), 1);
}

// A ping (0x9) is answered with a pong (0xA) echoing its payload. 200 bytes is over the 125 a
// control frame may carry, so that pong is empty. A close frame (0x8) drops the phone, and no
// close frame is sent back.
TEST_F(TeleprompterRemoteServerCommandsTest, PingsGetPongsAndACloseFrameRemovesThePhoneWithoutReply) {
  auto phone = connectPhone();
  nextState(*phone);
  phone->sendFrame(0x9, "abcd");
  auto pong = phone->receive();
  ASSERT_TRUE(pong);
  EXPECT_EQ(pong->opcode, 0xA);
  EXPECT_EQ(pong->payload, "abcd");
  // A ping longer than a control frame may be gets an empty pong.
  phone->sendFrame(0x9, std::string(200, 'x'));
  pong = phone->receive();
  ASSERT_TRUE(pong);
  EXPECT_EQ(pong->opcode, 0xA);
  EXPECT_EQ(pong->payload, "");

  phone->sendFrame(0x8, "");
  EXPECT_TRUE(main.runUntil([&] { return server->connectedCount()() == 0; }));
  EXPECT_TRUE(waitUntilClosed(*phone));
  EXPECT_FALSE(phone->poll().has_value()) << "no close frame comes back";
}

// Stopping sends the phone a close frame, and the speed change afterwards sends nothing.
TEST_F(TeleprompterRemoteServerCommandsTest, NoStateIsSentOnceTheServerIsStopped) {
  auto phone = connectPhone();
  nextState(*phone);
  server->stop();
  model.setSpeed(99);
  const auto message = nextMessage(*phone);
  ASSERT_TRUE(message);
  EXPECT_EQ(message->opcode, 0x8) << "only the close frame";
}

}  // namespace
}  // namespace cw::test
