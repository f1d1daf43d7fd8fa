/*
 * Tests the ALSA sequencer MIDI input in four ways: which 32-bit MIDI word, if any, each sequencer
 * event becomes; which events count as setup changes; and how the receive pass drains reads into a
 * packet list. It also checks the source itself with and without a real /dev/snd/seq. The detail
 * helpers are driven with hand-built events and a scripted reader. The last two tests talk to the
 * kernel sequencer, and each skips itself when the device is present or absent, whichever it
 * cannot use. Note-on bytes are read back through forEachMidiNoteOn, so the checks see what a
 * consumer of the packet list sees.
 */
#include "platform/media/AlsaMidiSource.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/media/MidiPacketList.h"

namespace cw::test {
namespace {

using detail::isAlsaSetupChange;
using detail::midiWordForAlsaEvent;

// Builds a zeroed event, so every field except the note ones is zero. Values are only narrowed to
// unsigned char, so 0x13, 0xBC or 0xFF reach the converter as they are, and the table checks that
// the converter drops the high bits.
snd_seq_event_t noteEvent(snd_seq_event_type_t type, unsigned channel, unsigned note, unsigned velocity) {
  snd_seq_event_t e{};
  e.type = type;
  e.data.note.channel = static_cast<unsigned char>(channel);
  e.data.note.note = static_cast<unsigned char>(note);
  e.data.note.velocity = static_cast<unsigned char>(velocity);
  return e;
}

// Same for controller-style events. param and value keep their full width, so a pitch bend of
// 100000 reaches the converter intact.
snd_seq_event_t controlEvent(snd_seq_event_type_t type, unsigned channel, unsigned param, int value) {
  snd_seq_event_t e{};
  e.type = type;
  e.data.control.channel = static_cast<unsigned char>(channel);
  e.data.control.param = param;
  e.data.control.value = value;
  return e;
}

// For events whose meaning is the type alone: clock, transport, sysex and sequencer announcements.
snd_seq_event_t plainEvent(snd_seq_event_type_t type) {
  snd_seq_event_t e{};
  e.type = type;
  return e;
}

// One row of the table: the expected word, or nullopt when the event must give no word.
struct EventCase {
  const char* name;
  snd_seq_event_t event;
  std::optional<std::uint32_t> word;
};

TEST(AlsaMidiSource, EventWordTable) {
  // Each expected word reads as message type, group, status and two data bytes. For example,
  // 0x20903C64 is type 2, group 0, status 0x90 (note-on, first channel), 0x3C = 60 and 0x64 = 100.
  // Pitch bend is offset by 8192 and split into low then high seven bits, so 0 becomes 0x2000,
  // giving 0x00 then 0x40. Song position 200 = 0xC8 gives 0x48 then 0x01. System messages use type
  // 1.
  const EventCase cases[] = {
      {"note-on channel 1", noteEvent(SND_SEQ_EVENT_NOTEON, 0, 60, 100), 0x20903C64},
      {"note-on channel 10", noteEvent(SND_SEQ_EVENT_NOTEON, 9, 36, 1), 0x20992401},
      {"note-on velocity 0 kept as sent", noteEvent(SND_SEQ_EVENT_NOTEON, 0, 60, 0), 0x20903C00},
      {"note-on fields masked", noteEvent(SND_SEQ_EVENT_NOTEON, 0x13, 0xBC, 0xFF), 0x20933C7F},
      {"note-off", noteEvent(SND_SEQ_EVENT_NOTEOFF, 2, 60, 64), 0x20823C40},
      {"poly pressure", noteEvent(SND_SEQ_EVENT_KEYPRESS, 0, 60, 20), 0x20A03C14},
      {"controller", controlEvent(SND_SEQ_EVENT_CONTROLLER, 15, 64, 127), 0x20BF407F},
      {"program change", controlEvent(SND_SEQ_EVENT_PGMCHANGE, 0, 0, 5), 0x20C00500},
      {"channel pressure", controlEvent(SND_SEQ_EVENT_CHANPRESS, 1, 0, 64), 0x20D14000},
      {"pitch bend lowest", controlEvent(SND_SEQ_EVENT_PITCHBEND, 0, 0, -8192), 0x20E00000},
      {"pitch bend centre", controlEvent(SND_SEQ_EVENT_PITCHBEND, 0, 0, 0), 0x20E00040},
      {"pitch bend highest", controlEvent(SND_SEQ_EVENT_PITCHBEND, 0, 0, 8191), 0x20E07F7F},
      {"pitch bend beyond range clamps", controlEvent(SND_SEQ_EVENT_PITCHBEND, 0, 0, 100000), 0x20E07F7F},
      {"song position", controlEvent(SND_SEQ_EVENT_SONGPOS, 0, 0, 200), 0x10F24801},
      {"song select", controlEvent(SND_SEQ_EVENT_SONGSEL, 0, 0, 3), 0x10F30300},
      {"quarter frame", controlEvent(SND_SEQ_EVENT_QFRAME, 0, 0, 0x21), 0x10F12100},
      {"tune request", plainEvent(SND_SEQ_EVENT_TUNE_REQUEST), 0x10F60000},
      {"clock", plainEvent(SND_SEQ_EVENT_CLOCK), 0x10F80000},
      {"start", plainEvent(SND_SEQ_EVENT_START), 0x10FA0000},
      {"continue", plainEvent(SND_SEQ_EVENT_CONTINUE), 0x10FB0000},
      {"stop", plainEvent(SND_SEQ_EVENT_STOP), 0x10FC0000},
      {"active sensing", plainEvent(SND_SEQ_EVENT_SENSING), 0x10FE0000},
      {"reset", plainEvent(SND_SEQ_EVENT_RESET), 0x10FF0000},
      {"sysex", plainEvent(SND_SEQ_EVENT_SYSEX), std::nullopt},
      {"port start", plainEvent(SND_SEQ_EVENT_PORT_START), std::nullopt},
      {"subscription", plainEvent(SND_SEQ_EVENT_PORT_SUBSCRIBED), std::nullopt},
  };
  for (const EventCase& c : cases) {
    // Puts the row's name into any failure message.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(midiWordForAlsaEvent(c.event), c.word);
  }
  // What the decoder then makes of them: only the two audible note-ons.
  MidiPacketListBuilder list;
  // Each word becomes its own packet at time 0; rows with no word are left out.
  for (const EventCase& c : cases)
    if (c.word) list.addPacket(0, {*c.word});
  std::vector<std::uint8_t> notes;
  forEachMidiNoteOn(list.bytes(), [&](std::uint8_t n) { notes.push_back(n); });
  // The first two rows give 60 and 36, and the velocity-0 note-on adds nothing. The masked row
  // gives 0x3C = 60 again. Note-off, pressure, controller and system words add none.
  EXPECT_EQ(notes, (std::vector<std::uint8_t>{60, 36, 60}));
}

// Only client and port start, exit and change count as setup changes; subscriptions, notes and
// clock do not.
TEST(AlsaMidiSource, SetupChangesAreThePortAndClientAnnouncements) {
  const struct {
    snd_seq_event_type_t type;
    bool change;
  } cases[] = {
      {SND_SEQ_EVENT_CLIENT_START, true},     {SND_SEQ_EVENT_CLIENT_EXIT, true},
      {SND_SEQ_EVENT_CLIENT_CHANGE, true},    {SND_SEQ_EVENT_PORT_START, true},
      {SND_SEQ_EVENT_PORT_EXIT, true},        {SND_SEQ_EVENT_PORT_CHANGE, true},
      {SND_SEQ_EVENT_PORT_SUBSCRIBED, false}, {SND_SEQ_EVENT_PORT_UNSUBSCRIBED, false},
      {SND_SEQ_EVENT_NOTEON, false},          {SND_SEQ_EVENT_CLOCK, false},
  };
  for (const auto& c : cases) {
    // The rows have no names, so the trace shows the numeric event type.
    SCOPED_TRACE(static_cast<int>(c.type));
    EXPECT_EQ(isAlsaSetupChange(plainEvent(c.type)), c.change);
  }
}

// The receive thread's pass over the sequencer, read by read: an overrun or an empty read
// goes on, any other error ends the pass with its status and keeps what came before it.
TEST(AlsaMidiSource, DrainingStopsOnlyAtTheEndOrAtAFailure) {
  // One scripted read: the return code and the event it hands out, if any.
  struct Read {
    int rc;
    std::optional<snd_seq_event_t> event;
  };
  const snd_seq_event_t note60 = noteEvent(SND_SEQ_EVENT_NOTEON, 0, 60, 100);
  const snd_seq_event_t note61 = noteEvent(SND_SEQ_EVENT_NOTEON, 0, 61, 100);
  const snd_seq_event_t plugged = plainEvent(SND_SEQ_EVENT_PORT_START);
  struct Case {
    const char* name;
    std::vector<Read> reads;
    std::vector<std::uint8_t> notes;
    bool setupChanged;
    int status;
    // How many reads the pass made, which shows where it stopped.
    std::size_t readsUsed;
  };
  // In "a failure ends it", note 60 is kept and the hot-plug is still flagged. -ENODEV is returned
  // after the third read, and note 61 is never read. "two notes" shows that a read returning 0
  // with an event still delivers it.
  const Case cases[] = {
      {"nothing waiting", {{-EAGAIN, {}}}, {}, false, 0, 1},
      {"two notes", {{1, note60}, {0, note61}, {-EAGAIN, {}}}, {60, 61}, false, 0, 3},
      {"an overrun goes on", {{-ENOSPC, {}}, {1, note60}, {-EAGAIN, {}}}, {60}, false, 0, 3},
      {"a read without an event", {{1, {}}, {1, note60}, {-EAGAIN, {}}}, {60}, false, 0, 3},
      {"a hot-plug", {{1, plugged}, {-EAGAIN, {}}}, {}, true, 0, 2},
      {"a failure ends it", {{1, note60}, {1, plugged}, {-ENODEV, {}}, {1, note61}}, {60}, true, -ENODEV, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A mutable copy is needed because the reader hands out pointers into it and the cases are
    // const.
    std::vector<Read> reads = c.reads;
    std::size_t next = 0;
    const detail::AlsaEventReader read = [&](snd_seq_event_t** event) {
      // Past the script the reader answers -EAGAIN, as an empty queue does, so a pass that keeps
      // reading still ends.
      if (next >= reads.size()) return -EAGAIN;
      Read& r = reads[next++];
      *event = r.event ? &*r.event : nullptr;
      return r.rc;
    };
    MidiPacketListBuilder list;
    // The clock always returns 7; packet times are not checked here.
    const detail::AlsaDrain drained = detail::drainAlsaInput(read, list, [] { return std::uint64_t{7}; });
    std::vector<std::uint8_t> notes;
    forEachMidiNoteOn(list.bytes(), [&](std::uint8_t n) { notes.push_back(n); });
    EXPECT_EQ(notes, c.notes);
    EXPECT_EQ(drained.setupChanged, c.setupChanged);
    EXPECT_EQ(drained.status, c.status);
    // Comparing next with readsUsed proves the pass made no read after the one that ended it.
    EXPECT_EQ(next, c.readsUsed);
  }
}

// True only when this process may both read and write the sequencer device.
bool haveSequencer() { return access("/dev/snd/seq", R_OK | W_OK) == 0; }

TEST(AlsaMidiSource, WithoutASequencerTheClientFailsAndTheSourceStaysInert) {
  // This test is only meaningful where the device is missing, so it skips otherwise.
  if (haveSequencer()) GTEST_SKIP() << "/dev/snd/seq exists here";
  AlsaMidiSource source;
  const MidiCreateResult client = source.createClient("com.orbelfin.cuewright.midi", [] {});
  EXPECT_FALSE(client.ok());
  EXPECT_LT(client.status, 0);
  // Without a client no port can be made, and afterwards no source gets connected.
  const MidiCreateResult port = source.createInputPort("Input", [](std::span<const std::uint8_t>) {}, [](int) {});
  EXPECT_FALSE(port.ok());
  EXPECT_EQ(source.connectAllSources(), 0u);
  // A second dispose must be harmless.
  source.dispose();
  source.dispose();
}

// A second client plays the controller: plugged in after the source started, it is announced,
// connected by the next refresh, and its note-on arrives as a packet list.
TEST(AlsaMidiSource, LiveControllerIsAnnouncedConnectedAndHeard) {
  if (!haveSequencer()) GTEST_SKIP() << "no /dev/snd/seq: the live sequencer test cannot run here";
  std::mutex mutex;
  std::condition_variable changed;
  // Both values are guarded by mutex because the callbacks run on the source's receive thread
  // while the test waits.
  int setupChanges = 0;
  std::vector<std::uint8_t> notes;

  AlsaMidiSource source;
  // The setup-change callback counts each announcement and wakes the waiting test.
  ASSERT_TRUE(source.createClient("com.orbelfin.cuewright.midi", [&] {
                      std::lock_guard lock(mutex);
                      ++setupChanges;
                      changed.notify_all();
                    }).ok());
  ASSERT_TRUE(source.createInputPort(
                      "Input",
                      [&](std::span<const std::uint8_t> list) {
                        // Each packet list arrives on the receive thread; only its note-on numbers
                        // are kept.
                        std::lock_guard lock(mutex);
                        forEachMidiNoteOn(list, [&](std::uint8_t n) { notes.push_back(n); });
                        changed.notify_all();
                      },
                      [](int status) { ADD_FAILURE() << "receive failed: " << status; })
                  .ok());
  // Sources already present are connected first, so the later count can isolate the new
  // controller.
  const std::size_t before = source.connectAllSources();

  snd_seq_t* controller = nullptr;
  // A second, output-only sequencer client acts as the controller.
  ASSERT_EQ(snd_seq_open(&controller, "default", SND_SEQ_OPEN_OUTPUT, 0), 0);
  snd_seq_set_client_name(controller, "cuewright test controller");
  // Readable and subscribable so the source can subscribe to it; the call returns the port number
  // or a negative error.
  const int port = snd_seq_create_simple_port(controller, "out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                              SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  ASSERT_GE(port, 0);
  {
    std::unique_lock lock(mutex);
    // Waits up to 2 s for the port's announcement before refreshing.
    EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(2), [&] { return setupChanges > 0; }));
  }
  // The refresh connects exactly one more source: the controller's port.
  EXPECT_EQ(source.connectAllSources(), before + 1);

  snd_seq_event_t ev;
  snd_seq_ev_clear(&ev);
  // Sent from the controller's port to its subscribers, directly rather than through a queue.
  snd_seq_ev_set_source(&ev, port);
  snd_seq_ev_set_subs(&ev);
  snd_seq_ev_set_direct(&ev);
  snd_seq_ev_set_noteon(&ev, 9, 60, 0);  // velocity 0: no note
  // The velocity-0 note goes first: if it were taken as a note, the list would start with 60.
  snd_seq_event_output_direct(controller, &ev);
  snd_seq_ev_set_noteon(&ev, 9, 62, 100);
  snd_seq_event_output_direct(controller, &ev);
  {
    std::unique_lock lock(mutex);
    EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(2), [&] { return !notes.empty(); }));
    EXPECT_EQ(notes, (std::vector<std::uint8_t>{62}));
  }
  // The controller is closed before the source is disposed.
  snd_seq_close(controller);
  source.dispose();
}

}  // namespace
}  // namespace cw::test
