// libFuzzer target for the MIDI packet-list decoder: any bytes, read in place.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/media/MidiPacketList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> list(data, size);
  const cw::MidiPacketListScan scan = cw::forEachMidiNoteOn(list, [](std::uint8_t note) {
    if (note > 127) std::abort();
  });
  if (scan.error && scan.error->offset > size) std::abort();
  return 0;
}
