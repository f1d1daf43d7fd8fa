// AlsaMidiSource: MidiSource over the ALSA sequencer. One client; one input port that is
// connected to every readable port of the other clients and to the system announce port, so
// hot-plugging reaches the setup-changed handler. A receive thread drains the sequencer,
// packs channel-voice and system events into MidiPacketList words (group 0) and hands each
// batch over as one list.
//
// Without a sequencer (no /dev/snd/seq) createClient fails with the open's status and the
// source stays inert.
//
//   AlsaMidiSource source;
//   if (source.createClient("com.orbelfin.cuewright.midi", onChange).ok()) ...
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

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
  [[nodiscard]] MidiCreateResult createInputPort(const std::string& name, PacketListHandler onPacketList) override;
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
}  // namespace detail

}  // namespace cw
