/*
 * Translates ALSA sequencer input into universal MIDI packet words and runs the sequencer client
 * behind AlsaMidiSource. createClient opens the sequencer and must come first. createInputPort
 * then adds the port, an eventfd for wake-up and the receive thread. That thread polls both and
 * passes each ready batch through drainAlsaInput, which sorts every event with isAlsaSetupChange
 * and midiWordForAlsaEvent. The thread reads seq, wakeFd and the handlers from Impl without a
 * lock, so they are stored before it starts and released by dispose only after it has joined.
 */
#include "platform/media/AlsaMidiSource.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/media/MidiPacketList.h"

namespace cw {

namespace detail {
namespace {

// Packs a type-2 word for group 0, with the status in bits 16-23 and both data bytes masked to 7
// bits. Example: note on, channel 3, note 60, velocity 100 gives 0x20933C64.
constexpr std::uint32_t channelVoice(std::uint32_t status, std::uint32_t d1, std::uint32_t d2) {
  return 0x20000000u | (status << 16) | ((d1 & 0x7Fu) << 8) | (d2 & 0x7Fu);
}

// Same layout as channelVoice with the type-1 prefix; real-time and tune request messages leave
// both data bytes 0.
constexpr std::uint32_t systemCommon(std::uint32_t status, std::uint32_t d1 = 0, std::uint32_t d2 = 0) {
  return 0x10000000u | (status << 16) | ((d1 & 0x7Fu) << 8) | (d2 & 0x7Fu);
}

// Shifts a signed value into the 14-bit range and clamps it, so out-of-range input saturates at 0
// or 0x3FFF instead of spilling into the status bits.
std::uint32_t fourteenBit(int value, int offset) {
  return static_cast<std::uint32_t>(std::clamp(value + offset, 0, 0x3FFF));
}

}  // namespace

std::optional<std::uint32_t> midiWordForAlsaEvent(const snd_seq_event& e) {
  // Both channels are read up front; each case below takes the one that belongs to its event type.
  const std::uint32_t noteChannel = e.data.note.channel & 0x0Fu;
  const std::uint32_t ctrlChannel = e.data.control.channel & 0x0Fu;
  const auto value = static_cast<std::uint32_t>(e.data.control.value);
  switch (e.type) {
    case SND_SEQ_EVENT_NOTEON:
      return channelVoice(0x90u | noteChannel, e.data.note.note, e.data.note.velocity);
    case SND_SEQ_EVENT_NOTEOFF:
      return channelVoice(0x80u | noteChannel, e.data.note.note, e.data.note.velocity);
    case SND_SEQ_EVENT_KEYPRESS:
      return channelVoice(0xA0u | noteChannel, e.data.note.note, e.data.note.velocity);
    case SND_SEQ_EVENT_CONTROLLER:
      return channelVoice(0xB0u | ctrlChannel, e.data.control.param, value);
    case SND_SEQ_EVENT_PGMCHANGE:
      return channelVoice(0xC0u | ctrlChannel, value, 0);
    case SND_SEQ_EVENT_CHANPRESS:
      return channelVoice(0xD0u | ctrlChannel, value, 0);
    // ALSA's bend is signed around 0, and adding 8192 centres it: 0 becomes 0x2000, sent as LSB
    // 0x00 and MSB 0x40.
    case SND_SEQ_EVENT_PITCHBEND: {
      const std::uint32_t bend = fourteenBit(e.data.control.value, 8192);
      return channelVoice(0xE0u | ctrlChannel, bend & 0x7Fu, bend >> 7);
    }
    case SND_SEQ_EVENT_QFRAME: return systemCommon(0xF1u, value);
    // No offset here: the position is clamped to 0..16383 and split LSB first.
    case SND_SEQ_EVENT_SONGPOS: {
      const std::uint32_t pos = fourteenBit(e.data.control.value, 0);
      return systemCommon(0xF2u, pos & 0x7Fu, pos >> 7);
    }
    case SND_SEQ_EVENT_SONGSEL: return systemCommon(0xF3u, value);
    case SND_SEQ_EVENT_TUNE_REQUEST: return systemCommon(0xF6u);
    case SND_SEQ_EVENT_CLOCK: return systemCommon(0xF8u);
    case SND_SEQ_EVENT_START: return systemCommon(0xFAu);
    case SND_SEQ_EVENT_CONTINUE: return systemCommon(0xFBu);
    case SND_SEQ_EVENT_STOP: return systemCommon(0xFCu);
    case SND_SEQ_EVENT_SENSING: return systemCommon(0xFEu);
    case SND_SEQ_EVENT_RESET: return systemCommon(0xFFu);
    // Every other type, sysex and announce events included, produces no word.
    default: return std::nullopt;
  }
}

// Only client and port appearance, exit and change count; subscription announcements fall to the
// default and return false.
bool isAlsaSetupChange(const snd_seq_event& e) {
  switch (e.type) {
    case SND_SEQ_EVENT_CLIENT_START:
    case SND_SEQ_EVENT_CLIENT_EXIT:
    case SND_SEQ_EVENT_CLIENT_CHANGE:
    case SND_SEQ_EVENT_PORT_START:
    case SND_SEQ_EVENT_PORT_EXIT:
    case SND_SEQ_EVENT_PORT_CHANGE: return true;
    default: return false;
  }
}

// Reads until the reader reports -EAGAIN, so one call empties everything queued at that moment.
// Each MIDI event becomes its own one-word packet stamped with the time it was read. Any number of
// setup changes only set the one flag.
AlsaDrain drainAlsaInput(const AlsaEventReader& read, MidiPacketListBuilder& list,
                         const std::function<std::uint64_t()>& nowNanoseconds) {
  AlsaDrain drained;
  for (;;) {
    snd_seq_event_t* event = nullptr;
    const int rc = read(&event);
    if (rc == -EAGAIN) return drained;
    if (rc == -ENOSPC) continue;  // the kernel queue overran; what follows is still good
    // Any other negative status ends the pass; words read before it stay in the list for the
    // caller to deliver.
    if (rc < 0) {
      drained.status = rc;
      return drained;
    }
    // A non-negative status without an event carries nothing to translate.
    if (!event) continue;
    if (isAlsaSetupChange(*event)) {
      drained.setupChanged = true;
    } else if (auto word = midiWordForAlsaEvent(*event)) {
      const std::uint32_t w = *word;
      list.addPacket(nowNanoseconds(), std::span<const std::uint32_t>(&w, 1));
    }
  }
}

}  // namespace detail

namespace {
const Logger& midiLog() {
  static const Logger log(kAppLogSubsystem, "MIDI");
  return log;
}

std::uint64_t monotonicNanoseconds() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}
}  // namespace

// State shared by the owner and the receive thread; -1 marks an id, port or fd not yet made.
struct AlsaMidiSource::Impl {
  snd_seq_t* seq = nullptr;
  int clientId = -1;
  int port = -1;
  int wakeFd = -1;
  SetupChangedHandler onSetupChanged;
  PacketListHandler onPacketList;
  ReceiveFailedHandler onReceiveFailed;
  std::thread receiver;

  void receive();
};

AlsaMidiSource::AlsaMidiSource() : impl_(std::make_unique<Impl>()) {}

AlsaMidiSource::~AlsaMidiSource() { dispose(); }

MidiCreateResult AlsaMidiSource::createClient(const std::string& name, SetupChangedHandler onSetupChanged) {
  // A second call fails with -EEXIST and leaves the first client untouched.
  if (impl_->seq) return {-EEXIST, -1};
  snd_seq_t* seq = nullptr;
  // Non-blocking, so the receive thread can wait in poll() together with its wake-up fd.
  int rc = snd_seq_open(&seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK);
  if (rc < 0) return {rc, -1};
  rc = snd_seq_set_client_name(seq, name.c_str());
  if (rc < 0) {
    // Closes the handle so that a failed naming leaves the source without a client, ready for
    // another try.
    snd_seq_close(seq);
    return {rc, -1};
  }
  impl_->seq = seq;
  impl_->clientId = snd_seq_client_id(seq);
  impl_->onSetupChanged = std::move(onSetupChanged);
  return {0, impl_->clientId};
}

MidiCreateResult AlsaMidiSource::createInputPort(const std::string& name, PacketListHandler onPacketList,
                                                 ReceiveFailedHandler onReceiveFailed) {
  Impl& d = *impl_;
  // The port needs the sequencer from createClient; without it the call reports -ENODEV.
  if (!d.seq) return {-ENODEV, -1};
  if (d.port >= 0) return {-EEXIST, -1};
  const int port = snd_seq_create_simple_port(d.seq, name.c_str(), SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                              SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  if (port < 0) return {port, -1};
  const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    const int err = -errno;
    // Removes the port again, so a failed eventfd leaves no port behind and d.port stays -1.
    snd_seq_delete_simple_port(d.seq, port);
    return {err, -1};
  }
  d.port = port;
  d.wakeFd = wake;
  d.onPacketList = std::move(onPacketList);
  d.onReceiveFailed = std::move(onReceiveFailed);
  // Without the announce subscription notes still arrive; only hot-plugging is lost.
  if (const int rc = snd_seq_connect_from(d.seq, port, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE); rc < 0)
    midiLog().error("ALSA announce subscription failed: " + std::to_string(rc));
  // Started last, after every field the thread reads has been stored.
  d.receiver = std::thread([&d] { d.receive(); });
  return {0, port};
}

std::size_t AlsaMidiSource::connectAllSources() {
  Impl& d = *impl_;
  // Returns the number of readable, exported ports found on other clients, ports already connected
  // included. Returns 0 before createInputPort or when the info buffers cannot be allocated.
  if (!d.seq || d.port < 0) return 0;
  snd_seq_client_info_t* client = nullptr;
  snd_seq_port_info_t* port = nullptr;
  if (snd_seq_client_info_malloc(&client) < 0) return 0;
  if (snd_seq_port_info_malloc(&port) < 0) {
    snd_seq_client_info_free(client);
    return 0;
  }
  constexpr unsigned kReadable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
  std::size_t sources = 0;
  // Client -1 starts the query before the first client, and each query_next advances in place;
  // port -1 restarts the port scan for each client the same way.
  snd_seq_client_info_set_client(client, -1);
  while (snd_seq_query_next_client(d.seq, client) >= 0) {
    const int id = snd_seq_client_info_get_client(client);
    // The system client's ports are the timer and the announce port, not sources.
    if (id == SND_SEQ_CLIENT_SYSTEM || id == d.clientId) continue;
    snd_seq_port_info_set_client(port, id);
    snd_seq_port_info_set_port(port, -1);
    while (snd_seq_query_next_port(d.seq, port) >= 0) {
      const unsigned caps = snd_seq_port_info_get_capability(port);
      // A port must allow both reading and read subscription, and must not be marked no-export.
      if ((caps & kReadable) != kReadable || (caps & SND_SEQ_PORT_CAP_NO_EXPORT)) continue;
      ++sources;
      // -EBUSY for a port that is already connected: nothing to do.
      snd_seq_connect_from(d.seq, d.port, id, snd_seq_port_info_get_port(port));
    }
  }
  snd_seq_port_info_free(port);
  snd_seq_client_info_free(client);
  return sources;
}

void AlsaMidiSource::dispose() {
  Impl& d = *impl_;
  // The eventfd write wakes poll() in the receive thread, which then returns. The fd is closed
  // only after the join, because the thread still polls it.
  if (d.receiver.joinable()) {
    const std::uint64_t one = 1;
    if (write(d.wakeFd, &one, sizeof one) < 0) midiLog().error("MIDI receive thread wake-up failed: " + std::to_string(errno));
    d.receiver.join();
  }
  if (d.wakeFd >= 0) close(d.wakeFd);
  d.wakeFd = -1;
  // With everything reset, a repeated call, such as the destructor's after an explicit dispose,
  // finds nothing to release.
  if (d.seq) snd_seq_close(d.seq);
  d.seq = nullptr;
  d.port = -1;
  d.clientId = -1;
  d.onPacketList = nullptr;
  d.onSetupChanged = nullptr;
  d.onReceiveFailed = nullptr;
}

void AlsaMidiSource::Impl::receive() {
  const int count = snd_seq_poll_descriptors_count(seq, POLLIN);
  // Slot 0 is kept for the wake-up fd and the sequencer's descriptors follow; a negative count
  // leaves just that slot.
  std::vector<pollfd> fds(static_cast<std::size_t>(std::max(count, 0)) + 1);
  const int filled = snd_seq_poll_descriptors(seq, fds.data() + 1, static_cast<unsigned>(count), POLLIN);
  // Shrinks to the descriptors actually filled in.
  fds.resize(static_cast<std::size_t>(std::max(filled, 0)) + 1);
  fds[0] = pollfd{wakeFd, POLLIN, 0};
  const detail::AlsaEventReader read = [this](snd_seq_event_t** event) { return snd_seq_event_input(seq, event); };
  MidiPacketListBuilder list;
  int failure = 0;
  while (failure == 0) {
    // No timeout: the thread sleeps until sequencer input or the wake-up fd is ready.
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      failure = -errno;
      break;
    }
    // Checked before draining, so events still queued when dispose wakes the thread are neither
    // delivered nor reported.
    if (fds[0].revents != 0) return;  // disposed: no failure to report
    list.clear();
    const detail::AlsaDrain drained = detail::drainAlsaInput(read, list, monotonicNanoseconds);
    // One callback per wake-up carries the whole batch. The setup-changed handler runs after it,
    // and a failure status then ends the loop.
    if (!list.empty() && onPacketList) onPacketList(list.bytes());
    if (drained.setupChanged && onSetupChanged) onSetupChanged();
    if (drained.status < 0) failure = drained.status;
  }
  // Reached only when poll or a read failed; that negative status is passed on.
  if (onReceiveFailed) onReceiveFailed(failure);
}

}  // namespace cw
