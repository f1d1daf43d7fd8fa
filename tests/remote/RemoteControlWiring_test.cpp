/*
 * Checks RemoteControlWiring against a real TeleprompterModel on a VirtualScheduler, a fake
 * recording-actions object and a fake server link. setupRemoteServer installs the command and
 * client-connected callbacks on the link, so it has to run before any command is delivered. The
 * tests call the stored onCommand callback directly and then inspect three things: the model, the
 * recording fake, and the list of states the wiring broadcast. Together they establish four
 * behaviours: a command pushes the state at once, model changes are debounced by 50 ms, nothing is
 * sent while the link is not ready, and the callbacks do nothing once the wiring is destroyed.
 */
#include "app/remote/RemoteControlWiring.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/model/TeleprompterModel.h"
#include "platform/foundation/VirtualScheduler.h"
#include "tests/fakes/FakeFontLookup.h"
#include "tests/fakes/FakeRemoteRecordingActions.h"
#include "tests/fakes/FakeScreenProvider.h"

namespace cw::test {
namespace {

using std::chrono::milliseconds;

// Keeps the callbacks the wiring registers so tests can play the phone, and records every
// broadcast state in `sent`. The broadcast is not gated here: `ready` only changes what isReady
// reports, so any gating seen in the tests is the wiring's own.
class FakeServerLink final : public RemoteServerLink {
 public:
  bool ready = true;
  std::vector<RemoteState> sent;
  std::function<void(const RemoteCommand&)> onCommand;
  std::function<void()> onClientConnected;

  [[nodiscard]] bool isReady() const override { return ready; }
  void broadcast(const RemoteState& state) override { sent.push_back(state); }
  void setOnCommand(std::function<void(const RemoteCommand&)> c) override { onCommand = std::move(c); }
  void setOnClientConnected(std::function<void()> c) override { onClientConnected = std::move(c); }
};

class RemoteControlWiringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wiring = std::make_unique<RemoteControlWiring>(main, *model, recording, server);
    wiring->setupRemoteServer();
    // At start-up the wiring pushes once after 50 ms; clearing `sent` afterwards leaves each test
    // counting only the pushes it causes.
    main.advance(milliseconds(50));  // the push that start-up subscribing causes
    server.sent.clear();
  }

  // Parses the text the way a phone message would be parsed, then hands the result to the wiring.
  // ASSERT_* inside a void helper returns only from the helper, so a failure here is reported but
  // the calling test keeps running.
  void phoneSends(const std::string& json) {
    const std::optional<RemoteCommand> command = RemoteCommand::parse(json);
    ASSERT_TRUE(command) << json;
    ASSERT_TRUE(server.onCommand);
    server.onCommand(*command);
  }

  std::unique_ptr<Preferences> prefs = Preferences::inMemory();
  FakeScreenProvider screens;
  FakeFontLookup fonts;
  VirtualScheduler main;
  std::unique_ptr<TeleprompterModel> model = std::make_unique<TeleprompterModel>(*prefs, screens, fonts, main);
  FakeRemoteRecordingActions recording;
  FakeServerLink server;
  // Declared last so it is destroyed first, before the model, recording fake and server link it
  // holds references to.
  std::unique_ptr<RemoteControlWiring> wiring;
};

// Each case builds its own model, scheduler, fake and wiring so no state carries over between
// cases.
TEST_F(RemoteControlWiringTest, EveryCommandActsOnTheModelsAndPushesTheStateOnce) {
  struct Case {
    std::string name;
    std::string json;
    std::function<void(TeleprompterModel&, FakeRemoteRecordingActions&)> prepare;
    std::function<void(const TeleprompterModel&, const FakeRemoteRecordingActions&)> check;
  };
  const auto nothing = [](TeleprompterModel&, FakeRemoteRecordingActions&) {};
  // The expected values show clamping: speed 500 becomes 200 and 0.5 becomes 1, font size 3
  // becomes 8 and 100 becomes 70, and 41.5 is kept as is. loadSlot counts from zero, so value 2
  // (or 2.0) loads "three".
  const std::vector<Case> cases = {
      {"speed above the range", R"({"type":"setSpeed","value":500})", nothing,
       [](const auto& m, const auto&) { EXPECT_EQ(m.speed()(), 200); }},
      {"speed below the range", R"({"type":"setSpeed","value":0.5})", nothing,
       [](const auto& m, const auto&) { EXPECT_EQ(m.speed()(), 1); }},
      {"integer speed", R"({"type":"setSpeed","value":75})", nothing,
       [](const auto& m, const auto&) { EXPECT_EQ(m.speed()(), 75); }},
      {"font size below the range", R"({"type":"setFontSize","value":3})", nothing,
       [](const auto& m, const auto&) { EXPECT_EQ(m.fontSize()(), 8); }},
      {"font size above the range", R"({"type":"setFontSize","value":100})", nothing,
       [](const auto& m, const auto&) { EXPECT_EQ(m.fontSize()(), 70); }},
      {"font size in range", R"({"type":"setFontSize","value":41.5})", nothing,
       [](const auto& m, const auto&) { EXPECT_EQ(m.fontSize()(), 41.5); }},
      {"load the third slot", R"({"type":"loadSlot","value":2})",
       [](auto& m, auto&) { m.setScriptSlots({"one", "two", "three", "", ""}); },
       [](const auto& m, const auto&) { EXPECT_EQ(m.script()(), "three"); }},
      {"load the third slot, value 2.0", R"({"type":"loadSlot","value":2.0})",
       [](auto& m, auto&) { m.setScriptSlots({"one", "two", "three", "", ""}); },
       [](const auto& m, const auto&) { EXPECT_EQ(m.script()(), "three"); }},
      {"a blank slot is refused by the model", R"({"type":"loadSlot","value":3})",
       [](auto& m, auto&) {
         // The script is set first so the case can check that refusing the whitespace-only slot
         // leaves "kept" in place.
         m.setScript("kept");
         m.setScriptSlots({"one", "two", "three", " \n", ""});
       },
       [](const auto& m, const auto&) { EXPECT_EQ(m.script()(), "kept"); }},
      {"play from the top starts the countdown", R"({"type":"togglePlay"})", nothing,
       [](const auto& m, const auto&) { EXPECT_TRUE(m.isCountingDown()()); }},
      {"play pauses while playing", R"({"type":"togglePlay"})", [](auto& m, auto&) { m.resumePlayback(); },
       [](const auto& m, const auto&) { EXPECT_FALSE(m.isPlaying()()); }},
      {"scrub backwards", R"({"type":"scrubReverse"})", nothing,
       [](const auto& m, const auto&) {
         EXPECT_TRUE(m.isScrubbing()());
         EXPECT_EQ(m.direction()(), -1);
       }},
      {"scrub forwards", R"({"type":"scrubForward"})", nothing,
       [](const auto& m, const auto&) {
         EXPECT_TRUE(m.isScrubbing()());
         EXPECT_EQ(m.direction()(), 1);
       }},
      {"reset returns to the top", R"({"type":"reset"})", [](auto& m, auto&) { m.resumePlayback(); },
       [](const auto& m, const auto&) {
         EXPECT_FALSE(m.isPlaying()());
         EXPECT_TRUE(m.atStart()());
       }},
      {"virtual camera on", R"({"type":"toggleVirtualCamera"})", nothing,
       [](const auto&, const auto& r) {
         EXPECT_TRUE(r.virtualCameraEnabled());
         EXPECT_EQ(r.virtualCameraAssignments, 1);
       }},
      {"virtual camera off", R"({"type":"toggleVirtualCamera"})",
       [](auto&, auto& r) { r.setVirtualCameraEnabled(true); },
       [](const auto&, const auto& r) {
         EXPECT_FALSE(r.virtualCameraEnabled());
         EXPECT_EQ(r.virtualCameraAssignments, 2);
       }},
      {"record starts", R"({"type":"toggleRecord"})", nothing,
       [](const auto&, const auto& r) {
         EXPECT_EQ(r.startCalls, 1);
         EXPECT_EQ(r.stopCalls, 0);
         EXPECT_TRUE(r.isRecording());
       }},
      {"record stops", R"({"type":"toggleRecord"})", [](auto&, auto& r) { r.startRecording(); },
       [](const auto&, const auto& r) {
         EXPECT_EQ(r.stopCalls, 1);
         EXPECT_FALSE(r.isRecording());
       }},
      {"a recording that cannot start still pushes", R"({"type":"toggleRecord"})",
       [](auto&, auto& r) { r.startSucceeds = false; },
       [](const auto&, const auto& r) {
         EXPECT_EQ(r.startCalls, 1);
         EXPECT_FALSE(r.isRecording());
       }},
  };
  // For each case the `prepare` step runs before the 50 ms advance. Any debounced push it triggers
  // is therefore flushed and cleared before the command is sent.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto casePrefs = Preferences::inMemory();
    VirtualScheduler caseMain;
    TeleprompterModel caseModel(*casePrefs, screens, fonts, caseMain);
    FakeRemoteRecordingActions caseRecording;
    FakeServerLink caseServer;
    RemoteControlWiring caseWiring(caseMain, caseModel, caseRecording, caseServer);
    caseWiring.setupRemoteServer();
    c.prepare(caseModel, caseRecording);
    caseMain.advance(milliseconds(50));
    caseServer.sent.clear();

    caseServer.onCommand(*RemoteCommand::parse(c.json));
    c.check(caseModel, caseRecording);
    // Time is not advanced after the command, so the debounced push has not fired yet and the
    // single entry is the immediate push. It must equal currentState taken after the command.
    ASSERT_EQ(caseServer.sent.size(), 1u) << "one push right after the command";
    EXPECT_EQ(caseServer.sent[0], caseWiring.currentState());
  }
}

// In speech-tracked mode the phone's togglePlay still starts the countdown and then cancels it. It
// never reaches the voice-listening hook.
TEST_F(RemoteControlWiringTest, ThePhonesPlayToggleIgnoresTheHandsFreeModes) {
  int listeningToggles = 0;
  model->onToggleVADListening = [&] { ++listeningToggles; };
  model->setScrollMode(ScrollMode::speechTracked);
  phoneSends(R"({"type":"togglePlay"})");
  EXPECT_TRUE(model->isCountingDown()());
  phoneSends(R"({"type":"togglePlay"})");
  EXPECT_FALSE(model->isCountingDown()());
  EXPECT_FALSE(model->isPlaying()());
  EXPECT_EQ(listeningToggles, 0);
}

// Each toggle assigns the negated value exactly once: off, then on, then off again, with two
// assignments in total.
TEST_F(RemoteControlWiringTest, ToggleVirtualCameraTwiceReturnsToTheFirstValueWithOneAssignmentEach) {
  phoneSends(R"({"type":"toggleVirtualCamera"})");
  phoneSends(R"({"type":"toggleVirtualCamera"})");
  EXPECT_FALSE(recording.virtualCameraEnabled());
  EXPECT_EQ(recording.virtualCameraAssignments, 2);
}

// The changes come 40 ms apart, which is shorter than the 50 ms window, so each one restarts the
// timer. The last change is at 360 ms and the loop ends at 400 ms. Another 9 ms (49 since the last
// change) sends nothing, and 1 ms more (50) sends a single push. That push carries 10 + 9 = 19,
// the speed current when it is sent.
TEST_F(RemoteControlWiringTest, ABurstOfChangesGivesOnePushFiftyMillisecondsAfterTheLast) {
  for (int i = 0; i < 10; ++i) {
    model->setSpeed(10 + i);
    main.advance(milliseconds(40));
  }
  EXPECT_TRUE(server.sent.empty());
  main.advance(milliseconds(9));
  EXPECT_TRUE(server.sent.empty());
  main.advance(milliseconds(1));
  ASSERT_EQ(server.sent.size(), 1u);
  EXPECT_EQ(server.sent[0].speed, 19) << "the values current at the push";
  main.advance(milliseconds(500));
  EXPECT_EQ(server.sent.size(), 1u);
}

// The entries run one after another on the same model, each followed by 50 ms. The scrub entry
// covers two properties, so nine changes cover ten.
TEST_F(RemoteControlWiringTest, EachOfTheTenPropertiesSchedulesAPush) {
  const std::vector<std::pair<std::string, std::function<void()>>> changes = {
      {"isPlaying", [&] { model->resumePlayback(); }},
      {"isCountingDown", [&] { model->startPlayback(); }},
      {"isScrubbing and direction", [&] { model->scrubReverse(); }},
      {"speed", [&] { model->setSpeed(33); }},
      {"fontSize", [&] { model->setFontSize(33); }},
      {"script", [&] { model->setScript("new"); }},
      {"scriptSlots", [&] { model->setScriptSlots({"a", "", "", "", ""}); }},
      {"virtualCameraEnabled", [&] { recording.setVirtualCameraEnabled(true); }},
      {"isRecording", [&] { recording.startRecording(); }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    server.sent.clear();
    change();
    main.advance(milliseconds(50));
    EXPECT_EQ(server.sent.size(), 1u);
  }
}

// The command is pushed at once. The model change it caused also starts the debounce, so a second
// push follows 50 ms later.
TEST_F(RemoteControlWiringTest, ACommandPushesAtOnceAndTheDebouncedPushFollows) {
  phoneSends(R"({"type":"setSpeed","value":60})");
  EXPECT_EQ(server.sent.size(), 1u);
  main.advance(milliseconds(49));
  EXPECT_EQ(server.sent.size(), 1u);
  main.advance(milliseconds(1));
  EXPECT_EQ(server.sent.size(), 2u);
}

// While the link is not ready, commands still change the model, but neither a connecting client
// nor the debounce timer sends anything. Once ready, onClientConnected pushes synchronously, with
// no time advanced.
TEST_F(RemoteControlWiringTest, NothingIsSentUnlessTheServerIsReady) {
  server.ready = false;
  phoneSends(R"({"type":"setSpeed","value":60})");
  EXPECT_EQ(model->speed()(), 60) << "commands are still carried out";
  server.onClientConnected();
  main.advance(milliseconds(100));
  EXPECT_TRUE(server.sent.empty());

  server.ready = true;
  server.onClientConnected();
  EXPECT_EQ(server.sent.size(), 1u) << "a connecting phone gets the state at once";
}

// A second wiring on the same model with its own link: its start-up push reaches `other` at
// exactly 50 ms. The fixture's wiring pushes only to `server`.
TEST_F(RemoteControlWiringTest, StartUpAttemptsOnePushAfterFiftyMilliseconds) {
  FakeServerLink other;
  RemoteControlWiring fresh(main, *model, recording, other);
  fresh.setupRemoteServer();
  main.advance(milliseconds(49));
  EXPECT_TRUE(other.sent.empty());
  main.advance(milliseconds(1));
  EXPECT_EQ(other.sent.size(), 1u);
}

// Whitespace-only slots count as empty. activeSlot is 2, the first slot matching the script, not
// 4.
TEST_F(RemoteControlWiringTest, TheStateShowsFilledSlotsAndTheActiveOne) {
  model->setScript("Take two");
  model->setScriptSlots({"", " \n", "Take two", "", "Take two"});
  recording.startRecording();
  model->scrubReverse();
  const RemoteState state = wiring->currentState();
  EXPECT_EQ(state.slots, (std::vector<bool>{false, false, true, false, true}));
  EXPECT_EQ(state.activeSlot, 2);
  EXPECT_TRUE(state.isRecording);
  EXPECT_FALSE(state.virtualCameraEnabled);
  EXPECT_TRUE(state.isScrubbing);
  EXPECT_EQ(state.direction, -1);
  EXPECT_EQ(state.speed, model->speed()());
  EXPECT_EQ(state.fontSize, model->fontSize()());
}

// The callbacks are copied before the wiring is destroyed. Calling them afterwards sends nothing,
// and a later model change schedules no push, although the model itself still changes.
TEST_F(RemoteControlWiringTest, CallbacksDoNothingOnceTheWiringIsGone) {
  auto onCommand = server.onCommand;
  auto onConnected = server.onClientConnected;
  wiring.reset();
  onCommand(RemoteCommand{RemoteCommand::Kind::setSpeed, 90, 0});
  onConnected();
  model->setSpeed(91);
  main.advance(milliseconds(100));
  EXPECT_TRUE(server.sent.empty());
  EXPECT_EQ(model->speed()(), 91);
}

}  // namespace
}  // namespace cw::test
