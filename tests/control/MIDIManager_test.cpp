/*
 * Tests for the MIDI manager, driven through a fake MIDI source whose probe scripts client and
 * port results, source counts, deliveries, setup changes and receive failures. Rig builds a
 * manager on a virtual scheduler and captures its log, so each test reads both the notes handed to
 * onNoteReceived and the exact log lines. Received notes and setup changes are posted to the main
 * queue and only arrive after the scheduler runs. Learn mode, inert managers after failed setup,
 * released managers, and the timed back-off for reopening after a receive failure are each checked
 * against what the probe counts.
 */
#include "app/control/MIDIManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/VirtualScheduler.h"
#include "platform/media/AlsaMidiSource.h"
#include "platform/media/MidiPacketList.h"
#include "tests/fakes/FakeMidiSource.h"

namespace cw::test {
namespace {

// Builds one packet word: channel in bits 16 and up, note in bits 8 to 15, velocity in the low
// byte; noteOn(9, 62) gives 0x20993E64.
constexpr std::uint32_t noteOn(unsigned channel, unsigned note, unsigned velocity = 100) {
  return 0x20900000u | (channel << 16) | (note << 8) | velocity;
}
// A note-off always on channel 0 with velocity 64, used only to show that such words are not
// routed.
constexpr std::uint32_t noteOff(unsigned note) { return 0x20800000u | (note << 8) | 64; }

// The single log line a successful setup writes when the probe reports no sources.
const char* const kRefreshZero = "MIDI sources refreshed \u2014 0 source(s)";

// One manager under test with its scheduler, log capture and probe; the probe is shared so tests
// can script it before start() and inspect it afterwards.
struct Rig {
  VirtualScheduler main;
  ScopedLogCapture logs;
  std::shared_ptr<FakeMidiSource::Probe> probe = std::make_shared<FakeMidiSource::Probe>();
  std::shared_ptr<MIDIManager> midi;
  std::vector<std::uint8_t> received;

  void start() {
    // The receiver is set after create(), which is fine because notes only reach it once the
    // scheduler runs.
    midi = MIDIManager::create(main, std::make_unique<FakeMidiSource>(probe));
    midi->onNoteReceived = [this](std::uint8_t n) { received.push_back(n); };
  }
  // Wraps all the words in a single packet of one list and hands its bytes to the probe as if the
  // sequencer delivered them.
  void deliver(std::initializer_list<std::uint32_t> words) {
    MidiPacketListBuilder list;
    list.addPacket(1, words);
    probe->deliver(list.bytes());
  }
  // Counts exact matches only, so a message with different numbers does not count.
  [[nodiscard]] std::size_t count(const std::string& message) {
    std::size_t n = 0;
    for (const auto& r : logs.sink().records())
      if (r.message == message) ++n;
    return n;
  }
};

TEST(MIDIManager, SetupCreatesTheClientAndPortAndConnectsAllSources) {
  Rig rig;
  rig.probe->clientId = 130;
  rig.probe->portId = 0;  // a first port is id 0 on the sequencer, and still a port
  rig.start();
  EXPECT_EQ(rig.probe->clientName, "com.orbelfin.cuewright.midi");
  EXPECT_EQ(rig.probe->portName, "Input");
  EXPECT_EQ(rig.probe->connectCalls, 1);
  // The manager reports the ids the probe handed out.
  EXPECT_EQ(rig.midi->client, 130);
  EXPECT_EQ(rig.midi->inPort, 0);
  EXPECT_TRUE(rig.midi->hasInput());
  EXPECT_FALSE(rig.midi->activeLearningSlot().has_value());
  EXPECT_FALSE(rig.midi->learningCompletion);
  // With no sources set-up still succeeds and says so.
  const auto records = rig.logs.sink().records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].message, kRefreshZero);
  EXPECT_EQ(records[0].level, LogLevel::debug);
  EXPECT_EQ(records[0].subsystem, "com.orbelfin.cuewright");
  EXPECT_EQ(records[0].category, "MIDI");
}

TEST(MIDIManager, FailedSetupIsLoggedAndLeavesTheManagerInert) {
  struct Case {
    const char* name;
    int clientStatus;
    int portStatus;
    const char* message;
    int portCalls;
    int disposeCalls;
  };
  // A port failure leaves a client behind, so releasing the manager disposes it once; a client
  // failure has nothing to dispose.
  const Case cases[] = {
      {"client", -2, 0, "MIDIClientCreate failed: -2", 0, 0},
      {"port", 0, -12, "MIDIInputPortCreate failed: -12", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.probe->clientStatus = c.clientStatus;
    rig.probe->portStatus = c.portStatus;
    rig.start();
    const auto records = rig.logs.sink().records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, c.message);
    EXPECT_EQ(records[0].level, LogLevel::error);
    // The port is only attempted once the client exists.
    EXPECT_EQ(rig.probe->createPortCalls, c.portCalls);
    EXPECT_EQ(rig.probe->connectCalls, 0);
    EXPECT_FALSE(rig.midi->inPort.has_value());
    EXPECT_FALSE(rig.midi->hasInput()) << "no MIDI input to offer";
    // Nothing reaches it, and a setup change asks for no refresh.
    rig.deliver({noteOn(0, 60)});
    rig.probe->announceSetupChange();
    rig.midi->refreshSources();
    rig.main.runUntilIdle();
    EXPECT_TRUE(rig.received.empty());
    EXPECT_EQ(rig.probe->connectCalls, 0);
    // The client is released with the manager, when there is one.
    rig.midi.reset();
    EXPECT_EQ(rig.probe->disposeCalls, c.disposeCalls);
  }
}

TEST(MIDIManager, NoteOnsReachTheMainQueueInOrderAndNothingElseDoes) {
  Rig rig;
  rig.start();
  // Of these six words only the note-ons with nonzero velocity count (60 and 62); the note-off,
  // the velocity-0 note-on and the last two words are dropped, and the channel plays no part.
  rig.deliver({noteOn(0, 60), noteOff(60), noteOn(0, 61, 0), 0x20B04050u, 0x10F80000u, noteOn(9, 62)});
  // A second list with two packets shows that packets after the first are read as well.
  MidiPacketListBuilder twoPackets;
  twoPackets.addPacket(1, {noteOn(15, 63)});
  twoPackets.addPacket(2, {noteOn(3, 64)});
  rig.probe->deliver(twoPackets.bytes());
  EXPECT_TRUE(rig.received.empty()) << "handed over asynchronously";
  rig.main.runUntilIdle();
  EXPECT_EQ(rig.received, (std::vector<std::uint8_t>{60, 62, 63, 64}));
}

TEST(MIDIManager, NotesFromAnotherThreadArriveOnTheMainQueue) {
  Rig rig;
  rig.start();
  std::thread receiver([&] {
    // Channels cycle through all 16; order must still hold after the hand-off to the main queue.
    for (unsigned n = 0; n < 100; ++n) rig.deliver({noteOn(n % 16, n)});
  });
  receiver.join();
  rig.main.runUntilIdle();
  ASSERT_EQ(rig.received.size(), 100u);
  for (unsigned n = 0; n < 100; ++n) EXPECT_EQ(rig.received[n], n);
}

TEST(MIDIManager, LearnModeTakesExactlyOneNote) {
  Rig rig;
  rig.start();
  std::vector<std::string> events;
  // The sink records each slot change, including the first assignment, so the expected list starts
  // with "slot record".
  Cancellable watch = rig.midi->activeLearningSlot.changes().sink([&](const std::optional<std::string>& slot) {
    events.push_back("slot " + slot.value_or("none"));
    // Observers hear of the end of learning before the completion is cleared and runs.
    if (!slot) {
      EXPECT_TRUE(rig.midi->learningCompletion);
    }
  });
  rig.midi->activeLearningSlot.assign("record");
  rig.midi->learningCompletion = [&](std::uint8_t note) {
    events.push_back("learned " + std::to_string(note));
    EXPECT_FALSE(rig.midi->activeLearningSlot().has_value());
    EXPECT_FALSE(rig.midi->learningCompletion);
  };
  // Two notes in one list: the first completes learning, the second is routed again.
  rig.deliver({noteOn(0, 60), noteOn(0, 62)});
  rig.main.runUntilIdle();
  // "slot none" comes before "learned 60": the slot is cleared first, then the completion runs.
  EXPECT_EQ(events, (std::vector<std::string>{"slot record", "slot none", "learned 60"}));
  EXPECT_EQ(rig.received, (std::vector<std::uint8_t>{62}));
  EXPECT_FALSE(rig.midi->learningCompletion);
}

TEST(MIDIManager, ACompletionMayStartTheNextLearnRequest) {
  Rig rig;
  rig.start();
  std::vector<std::uint8_t> learned;
  // On its first call the completion arms a new request, which the second note then satisfies; it
  // does not re-arm after that, so the third note is routed normally.
  std::function<void(std::uint8_t)> learn = [&](std::uint8_t note) {
    learned.push_back(note);
    if (learned.size() == 1) {
      rig.midi->activeLearningSlot.assign("restart");
      rig.midi->learningCompletion = learn;
    }
  };
  rig.midi->activeLearningSlot.assign("playPause");
  rig.midi->learningCompletion = learn;
  rig.deliver({noteOn(0, 40), noteOn(0, 41), noteOn(0, 42)});
  rig.main.runUntilIdle();
  EXPECT_EQ(learned, (std::vector<std::uint8_t>{40, 41}));
  EXPECT_EQ(rig.received, (std::vector<std::uint8_t>{42}));
  EXPECT_FALSE(rig.midi->activeLearningSlot().has_value());
}

TEST(MIDIManager, EndingLearningByHandRoutesTheNextNoteAgain) {
  Rig rig;
  rig.start();
  int learnedCalls = 0;
  rig.midi->activeLearningSlot.assign("forward");
  rig.midi->learningCompletion = [&](std::uint8_t) { ++learnedCalls; };
  // Clearing both by hand leaves nothing armed, so the note goes to onNoteReceived.
  rig.midi->activeLearningSlot.assign(std::nullopt);
  rig.midi->learningCompletion = nullptr;
  rig.deliver({noteOn(0, 50)});
  rig.main.runUntilIdle();
  EXPECT_EQ(learnedCalls, 0);
  EXPECT_EQ(rig.received, (std::vector<std::uint8_t>{50}));
}

TEST(MIDIManager, SetupChangeRefreshesOnTheMainQueue) {
  Rig rig;
  rig.start();
  rig.probe->sourceCount = 2;
  // The probe announces the change as if from the receive thread; the refresh is posted, so the
  // connect count stays at 1 until the queue runs.
  rig.probe->announceSetupChange();
  EXPECT_EQ(rig.probe->connectCalls, 1) << "not on the receive thread";
  rig.main.runUntilIdle();
  EXPECT_EQ(rig.probe->connectCalls, 2);
  EXPECT_EQ(rig.count("MIDI sources refreshed \u2014 2 source(s)"), 1u);
  // The controller plugged in now delivers.
  rig.deliver({noteOn(0, 70)});
  rig.main.runUntilIdle();
  EXPECT_EQ(rig.received, (std::vector<std::uint8_t>{70}));
}

TEST(MIDIManager, WorkPostedForAReleasedManagerDoesNothing) {
  Rig rig;
  rig.start();
  rig.deliver({noteOn(0, 60)});
  rig.probe->announceSetupChange();
  rig.midi.reset();
  EXPECT_EQ(rig.probe->disposeCalls, 1);
  // The note hand-off and the refresh were posted before the release; both still run (2 tasks) and
  // find no manager.
  EXPECT_EQ(rig.main.runUntilIdle(), 2u);
  EXPECT_TRUE(rig.received.empty());
  EXPECT_EQ(rig.probe->connectCalls, 1);
  // The released client hands nothing over any more.
  rig.deliver({noteOn(0, 61)});
  // Disposing the client stops the probe from posting anything at all.
  EXPECT_EQ(rig.main.pendingCount(), 0u);
}

TEST(MIDIManager, WithoutAReceiverNotesAreDropped) {
  Rig rig;
  rig.start();
  rig.midi->onNoteReceived = nullptr;
  rig.deliver({noteOn(0, 60)});
  // The hand-off task still runs once and drops the note.
  EXPECT_EQ(rig.main.runUntilIdle(), 1u);
}

TEST(MIDIManager, ATruncatedListKeepsItsWholePacketsAndIsLogged) {
  Rig rig;
  rig.start();
  MidiPacketListBuilder list;
  list.addPacket(1, {noteOn(0, 60)});
  list.addPacket(2, {noteOn(0, 61)});
  // Cutting two bytes off the end breaks the second packet; the first stays whole and is still
  // routed.
  std::vector<std::uint8_t> bytes(list.bytes().begin(), list.bytes().end() - 2);
  rig.probe->deliver(bytes);
  rig.main.runUntilIdle();
  EXPECT_EQ(rig.received, (std::vector<std::uint8_t>{60}));
  EXPECT_EQ(rig.count("MIDI packet list truncated at byte 36"), 1u);
}

// The sequencer failing under a running client: the client and its port are opened again
// after a short wait, and every source is connected again.
TEST(MIDIManager, AReceiveFailureReopensTheClientAndItsSubscriptions) {
  Rig rig;
  rig.start();
  // Set before the failure so that the reopened client picks up the new id and connects both
  // sources.
  rig.probe->sourceCount = 2;
  rig.probe->clientId = 131;
  rig.probe->failReceive(-19);
  rig.main.runUntilIdle();
  EXPECT_EQ(rig.count("MIDI receive failed: -19"), 1u);
  EXPECT_EQ(rig.probe->disposeCalls, 1);
  EXPECT_FALSE(rig.midi->client.has_value()) << "a dead client is not reported";
  EXPECT_FALSE(rig.midi->inPort.has_value());
  EXPECT_FALSE(rig.midi->hasInput()) << "no input while it waits to reopen";
  // One creation so far: the reopen waits for its first delay rather than running at once.
  EXPECT_EQ(rig.probe->createClientCalls, 1) << "not at once";

  rig.main.advance(std::chrono::milliseconds(500));
  EXPECT_EQ(rig.probe->createClientCalls, 2);
  EXPECT_EQ(rig.probe->createPortCalls, 2);
  // Two connects: the initial setup and the reopening.
  EXPECT_EQ(rig.probe->connectCalls, 2);
  EXPECT_EQ(rig.midi->client, 131);
  EXPECT_EQ(rig.midi->inPort, 0);
  EXPECT_EQ(rig.count("MIDI input reopened"), 1u);
  EXPECT_TRUE(rig.midi->hasInput());
  EXPECT_EQ(rig.count("MIDI sources refreshed \u2014 2 source(s)"), 1u);
  rig.deliver({noteOn(0, 60)});
  rig.probe->announceSetupChange();  // hot-plugging works again too
  rig.main.runUntilIdle();
  EXPECT_EQ(rig.received, (std::vector<std::uint8_t>{60}));
  // The third connect is the refresh asked for by the setup change.
  EXPECT_EQ(rig.probe->connectCalls, 3);
}

// Reopening that keeps failing waits 0.5, 1, 2, 4 and 8 s, then leaves the manager inert and
// says so once.
TEST(MIDIManager, ReopeningBacksOffAndThenGivesUpOnce) {
  // Each case makes every reopening fail at one stage; only the port case creates clients that
  // must then be disposed.
  struct Case {
    const char* name;
    int clientStatus;
    int portStatus;
    const char* attemptLog;
    // Port case: 1 + 5 = 6.
    int disposeCalls;  // the first client, then each reopened one whose port failed
  };
  const Case cases[] = {
      {"client", -2, 0, "MIDIClientCreate failed: -2", 1},
      {"port", 0, -12, "MIDIInputPortCreate failed: -12", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.start();
    // Set after start() so that the first setup succeeds and only the reopenings fail.
    rig.probe->clientStatus = c.clientStatus;
    rig.probe->portStatus = c.portStatus;
    rig.probe->failReceive(-5);
    rig.main.runUntilIdle();
    const MonoTime failedAt = rig.main.now();
    std::vector<double> attempts;
    int calls = rig.probe->createClientCalls;
    // Samples every 0.1 s and records, rounded to 0.1 s, when the creation count changed.
    for (int step = 0; step < 400; ++step) {  // 40 s in steps of 0.1 s
      rig.main.advance(std::chrono::milliseconds(100));
      if (rig.probe->createClientCalls != calls) {
        calls = rig.probe->createClientCalls;
        attempts.push_back(std::round(toSeconds(rig.main.now() - failedAt) * 10) / 10);
      }
    }
    // Delays of 0.5, 1, 2, 4 and 8 s add up to these times since the failure; nothing more is
    // tried in the remaining 24.5 s.
    EXPECT_EQ(attempts, (std::vector<double>{0.5, 1.5, 3.5, 7.5, 15.5}));
    EXPECT_EQ(rig.count(c.attemptLog), 5u);
    EXPECT_EQ(rig.count("MIDI input off: the sequencer failed and could not be reopened"), 1u);
    EXPECT_EQ(rig.count("MIDI input reopened"), 0u);
    EXPECT_FALSE(rig.midi->client.has_value());
    EXPECT_FALSE(rig.midi->inPort.has_value());
    EXPECT_EQ(rig.probe->disposeCalls, c.disposeCalls);
    // Inert from now on: no notes, no refresh, and releasing it disposes nothing more.
    rig.deliver({noteOn(0, 60)});
    rig.midi->refreshSources();
    rig.main.runUntilIdle();
    EXPECT_TRUE(rig.received.empty());
    // Still just the connect of the first setup.
    EXPECT_EQ(rig.probe->connectCalls, 1);
    rig.midi.reset();
    EXPECT_EQ(rig.probe->disposeCalls, c.disposeCalls);
  }
}

// Failures right after each reopening count together; a client that ran for 30 s starts the
// count again.
TEST(MIDIManager, OnlyAClientThatRanAWhileStartsAFreshCount) {
  using std::chrono::milliseconds;
  Rig rig;
  rig.start();
  // Fails the client; true when it is back exactly `wait` later, not before.
  auto reopensAfter = [&](milliseconds wait) {
    rig.probe->failReceive(-5);
    rig.main.runUntilIdle();
    rig.main.advance(wait - milliseconds(1));
    const bool early = rig.midi->client.has_value();
    rig.main.advance(milliseconds(1));
    return !early && rig.midi->client.has_value();
  };
  EXPECT_TRUE(reopensAfter(milliseconds(500)));
  EXPECT_TRUE(reopensAfter(milliseconds(1000)));
  // A client that lived 30 s resets the back-off to 0.5 s.
  rig.main.advance(std::chrono::seconds(30));
  EXPECT_TRUE(reopensAfter(milliseconds(500))) << "ran a while: a fresh count";
  EXPECT_TRUE(reopensAfter(milliseconds(1000)));
  EXPECT_TRUE(reopensAfter(milliseconds(2000)));
  EXPECT_TRUE(reopensAfter(milliseconds(4000)));
  EXPECT_TRUE(reopensAfter(milliseconds(8000)));
  // 2 reopenings before the reset plus 5 after.
  EXPECT_EQ(rig.count("MIDI input reopened"), 7u);
  // The client reopened after 8 s had not run long enough, so this failure continues the count,
  // which is already at five, and no further attempt is made.
  rig.probe->failReceive(-5);
  rig.main.advance(std::chrono::seconds(60));
  EXPECT_FALSE(rig.midi->client.has_value());
  // The initial creation plus 7 reopenings; no eighth.
  EXPECT_EQ(rig.probe->createClientCalls, 8);
  EXPECT_EQ(rig.count("MIDI input off: the sequencer failed and could not be reopened"), 1u);
}

TEST(MIDIManager, AFailureReportedForAReleasedManagerDoesNothing) {
  Rig rig;
  rig.start();
  rig.probe->failReceive(-5);
  rig.midi.reset();
  // The failure was reported before the release; the work it posted finds no manager, so it
  // neither logs nor schedules a reopen.
  rig.main.advance(std::chrono::seconds(60));
  EXPECT_EQ(rig.probe->createClientCalls, 1);
  EXPECT_EQ(rig.count("MIDI receive failed: -5"), 0u);
}

// The real backend on a machine without a sequencer: the open's status is logged, nothing else.
TEST(MIDIManager, WithoutASequencerTheRealBackendLeavesItInert) {
  // Runs only where the sequencer device cannot be opened, so the real backend's client creation
  // must fail.
  if (access("/dev/snd/seq", R_OK | W_OK) == 0) GTEST_SKIP() << "/dev/snd/seq exists here";
  VirtualScheduler main;
  ScopedLogCapture logs;
  auto midi = MIDIManager::create(main, std::make_unique<AlsaMidiSource>());
  const auto records = logs.sink().records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, LogLevel::error);
  // rfind at 0 checks a prefix: the status number depends on the machine.
  EXPECT_EQ(records[0].message.rfind("MIDIClientCreate failed: -", 0), 0u) << records[0].message;
  EXPECT_FALSE(midi->client.has_value());
  EXPECT_FALSE(midi->inPort.has_value());
  EXPECT_FALSE(midi->hasInput());
  midi->refreshSources();
  // An inert manager posts no refresh work.
  EXPECT_EQ(main.runUntilIdle(), 0u);
}

}  // namespace
}  // namespace cw::test
