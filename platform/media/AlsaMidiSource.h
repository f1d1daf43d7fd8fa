// AlsaMidiSource: MidiSource over the ALSA sequencer. One client; one input port that is
// connected to every readable port of the other clients and to the system announce port, so
// hot-plugging reaches the setup-changed handler. A receive thread drains the sequencer,
// packs channel-voice and system events into MidiPacketList words (group 0) and hands each
// batch over as one list. A failed read or wait ends the thread and is reported with its
// status; a kernel queue overrun is not a failure.
//
// Without a sequencer (no /dev/snd/seq) createClient fails with the open's status and the
// source stays inert.
//
//   AlsaMidiSource source;
//   if (source.createClient("com.orbelfin.cuewright.midi", onChange).ok()) ...
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/media/MidiPacketList.h"
#include "platform/media/MidiSource.h"

struct snd_seq_event;

namespace cw {

class AlsaMidiSource final : public MidiSource {
 public:
  AlsaMidiSource();
  // Disposes. Main thread; blocks until the receive thread has ended.
  ~AlsaMidiSource() override;
  AlsaMidiSource(const AlsaMidiSource&) = delete;
  AlsaMidiSource& operator=(const AlsaMidiSource&) = delete;

  [[nodiscard]] MidiCreateResult createClient(const std::string& name, SetupChangedHandler onSetupChanged) override;
  [[nodiscard]] MidiCreateResult createInputPort(const std::string& name, PacketListHandler onPacketList,
                                                 ReceiveFailedHandler onReceiveFailed) override;
  std::size_t connectAllSources() override;
  void dispose() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

namespace detail {
// The universal-packet word of a sequencer event: type 2 for channel voice messages, type 1
// for system common and real-time ones; none for anything else (sysex, queue and port events).
// Any thread; pure.
[[nodiscard]] std::optional<std::uint32_t> midiWordForAlsaEvent(const snd_seq_event& event);
// True for the announce events that mean the set of ports changed (not subscriptions).
[[nodiscard]] bool isAlsaSetupChange(const snd_seq_event& event);

// Reads one event the way snd_seq_event_input does: >= 0 with an event (which may be null),
// -EAGAIN when nothing is left, -ENOSPC after the kernel queue overran, else a failure.
using AlsaEventReader = std::function<int(snd_seq_event** event)>;
struct AlsaDrain {
  bool setupChanged = false;
  int status = 0;  // 0 when drained, else the failure that ended it
};
// The receive thread's pass over what is waiting: MIDI words go into `list` as one packet
// each, stamped by `nowNanoseconds`. Any thread.
[[nodiscard]] AlsaDrain drainAlsaInput(const AlsaEventReader& read, MidiPacketListBuilder& list,
                                       const std::function<std::uint64_t()>& nowNanoseconds);
}  // namespace detail

}  // namespace cw
