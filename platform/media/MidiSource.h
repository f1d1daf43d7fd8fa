// MidiSource: the system's MIDI input as the MIDI manager needs it: one client, one input port
// connected to every source, received events handed over as a packet list (MidiPacketList.h)
// on a receive thread, a note when the set of sources changes, and a report when the receive
// thread ends on an error. AlsaMidiSource is the real one; tests use a fake.
//
//   auto client = source->createClient("com.orbelfin.cuewright.midi", [] { /* re-connect */ });
//   if (client.ok()) auto port = source->createInputPort("Input", [](auto list) { ... },
//                                                        [](int status) { /* dispose, reopen */ });
//   std::size_t sources = source->connectAllSources();
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace cw {

struct MidiCreateResult {
  int status = 0;  // 0 on success, else a negative errno-style code
  int id = -1;     // the new client or port id; meaningful only on success
  [[nodiscard]] bool ok() const { return status == 0; }
};

class MidiSource {
 public:
  // Called on the receive thread with a list that is valid for the duration of the call.
  using PacketListHandler = std::function<void(std::span<const std::uint8_t> list)>;
  // Called on the receive thread when sources appear, vanish or change.
  using SetupChangedHandler = std::function<void()>;
  // Called once, on the receive thread, as it ends on a sequencer error (a negative
  // errno-style status). No other handler runs after it and the client hears nothing more:
  // dispose() it, then create the client and its port again to go on.
  using ReceiveFailedHandler = std::function<void(int status)>;

  virtual ~MidiSource() = default;

  // Main thread; may block briefly (opens the sequencer).
  [[nodiscard]] virtual MidiCreateResult createClient(const std::string& name, SetupChangedHandler onSetupChanged) = 0;
  // Main thread, after a successful createClient; may block briefly. On success the receive
  // thread runs and hands every received list to onPacketList.
  [[nodiscard]] virtual MidiCreateResult createInputPort(const std::string& name, PacketListHandler onPacketList,
                                                         ReceiveFailedHandler onReceiveFailed) = 0;
  // Main thread; blocks briefly. Connects every current source to the input port (already
  // connected ones again, harmlessly) and returns how many sources there are.
  virtual std::size_t connectAllSources() = 0;
  // Main thread; blocks until the receive thread has ended. No handler runs after it returns.
  // Never call it from a handler. Safe to call twice; a client may be created again after it.
  virtual void dispose() = 0;
};

}  // namespace cw
