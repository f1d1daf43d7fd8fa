// MidiPacketList: the one in-memory layout in which every MIDI source hands over what it
// received, and the one bounds-checked decoder that finds the note-ons in it.
//
// Layout (all integers little-endian):
//   offset 0  u32  protocol (kMidiProtocol1: MIDI 1.0 messages as universal MIDI packets)
//   offset 4  u32  packet count
//   offset 8  packets, back to back; each one is
//             u64  time stamp (monotonic nanoseconds)
//             u32  word count
//             word count x u32 words
// A packet begins 12 + 4 x word count bytes after the start of the one before it. Bytes after
// the last counted packet are ignored.
//
//   MidiPacketListBuilder list;
//   list.addPacket(now, {0x20903C64u});                    // note-on, channel 1, note 60
//   forEachMidiNoteOn(list.bytes(), [](std::uint8_t note) { ... });
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

namespace cw {

inline constexpr std::uint32_t kMidiProtocol1 = 1;
inline constexpr std::size_t kMidiPacketListHeaderBytes = 8;
inline constexpr std::size_t kMidiPacketHeaderBytes = 12;

// A note-on of a MIDI 1.0 channel voice word: message type 2, status nibble 9 on any channel
// and any group, velocity above 0. Every word is judged on its own.
[[nodiscard]] constexpr bool isMidi1NoteOn(std::uint32_t word) {
  return (word >> 28) == 0x2 && (word & 0xF00000u) == 0x900000u && (word & 0x7Fu) != 0;
}

// The note number (0-127) of a channel voice word.
[[nodiscard]] constexpr std::uint8_t midiNoteNumber(std::uint32_t word) {
  return static_cast<std::uint8_t>((word >> 8) & 0x7Fu);
}

// Where and why a list stopped short of its packet count. Packets before it were decoded.
struct MidiPacketListError {
  enum class Kind {
    truncatedListHeader,    // fewer than 8 bytes
    truncatedPacketHeader,  // a counted packet has no room for its 12-byte header
    truncatedPacketWords,   // a packet's words run past the end
  };
  Kind kind;
  std::size_t offset;         // byte offset of the part that does not fit
  std::uint32_t packetIndex;  // 0-based index of the packet that does not fit
  friend bool operator==(const MidiPacketListError&, const MidiPacketListError&) = default;
};

struct MidiPacketListScan {
  std::uint32_t packetsRead = 0;
  std::optional<MidiPacketListError> error;
};

// Walks the packets the count announces, in order, and calls onNote with the note number of
// every note-on word. Reads nothing outside `list`; a packet that does not fit entirely is not
// looked at. Any thread; never blocks, never allocates.
MidiPacketListScan forEachMidiNoteOn(std::span<const std::uint8_t> list,
                                     const std::function<void(std::uint8_t note)>& onNote);

// Writes the layout above. Not thread-safe; one builder per thread.
class MidiPacketListBuilder {
 public:
  explicit MidiPacketListBuilder(std::uint32_t protocol = kMidiProtocol1);

  void addPacket(std::uint64_t timeStamp, std::span<const std::uint32_t> words);
  void addPacket(std::uint64_t timeStamp, std::initializer_list<std::uint32_t> words) {
    addPacket(timeStamp, std::span<const std::uint32_t>(words.begin(), words.size()));
  }
  // Back to an empty list of the same protocol.
  void clear();

  [[nodiscard]] std::span<const std::uint8_t> bytes() const { return bytes_; }
  [[nodiscard]] std::uint32_t packetCount() const { return packetCount_; }
  [[nodiscard]] bool empty() const { return packetCount_ == 0; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint32_t packetCount_ = 0;
};

}  // namespace cw
