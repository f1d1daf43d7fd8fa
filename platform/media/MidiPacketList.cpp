/*
 * Decodes and builds the little-endian packet lists laid out in MidiPacketList.h.
 * forEachMidiNoteOn walks the announced packets from offset 8 and checks each header and word run
 * against the bytes that remain before reading them. It stops with an error that says where the
 * data ran out, and packetsRead counts the packets fully visited. MidiPacketListBuilder appends to
 * a byte vector and rewrites the count after each packet.
 */
#include "platform/media/MidiPacketList.h"

namespace cw {
namespace {

// Assembles four bytes in little-endian order: bytes 01 02 03 04 give 0x04030201. Callers have
// already checked that at + 3 lies inside b.
std::uint32_t readU32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

void appendU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void writeU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

MidiPacketListScan forEachMidiNoteOn(std::span<const std::uint8_t> list,
                                     const std::function<void(std::uint8_t)>& onNote) {
  MidiPacketListScan scan;
  if (list.size() < kMidiPacketListHeaderBytes) {
    scan.error = MidiPacketListError{MidiPacketListError::Kind::truncatedListHeader, 0, 0};
    return scan;
  }
  // The count is not trusted: a count larger than the data ends in one of the truncation errors
  // below, never in a read past the end.
  const std::uint32_t count = readU32(list, 4);
  std::size_t at = kMidiPacketListHeaderBytes;
  for (std::uint32_t i = 0; i < count; ++i) {
    // `at` never passes list.size(), so the subtractions below cannot wrap.
    if (list.size() - at < kMidiPacketHeaderBytes) {
      scan.error = MidiPacketListError{MidiPacketListError::Kind::truncatedPacketHeader, at, i};
      return scan;
    }
    const std::uint32_t words = readU32(list, at + 8);
    const std::size_t wordsAt = at + kMidiPacketHeaderBytes;
    // Compare counts, not byte lengths, so a huge word count cannot overflow.
    if (words > (list.size() - wordsAt) / 4) {
      scan.error = MidiPacketListError{MidiPacketListError::Kind::truncatedPacketWords, wordsAt, i};
      return scan;
    }
    for (std::uint32_t w = 0; w < words; ++w) {
      const std::uint32_t word = readU32(list, wordsAt + 4 * std::size_t{w});
      if (isMidi1NoteOn(word) && onNote) onNote(midiNoteNumber(word));
    }
    // Skips the 12-byte header and the words: a 2-word packet at offset 8 puts the next packet at
    // 8 + 12 + 8 = 28.
    at = wordsAt + 4 * std::size_t{words};
    scan.packetsRead = i + 1;
  }
  return scan;
}

MidiPacketListBuilder::MidiPacketListBuilder(std::uint32_t protocol) {
  appendU32(bytes_, protocol);
  appendU32(bytes_, 0);
}

void MidiPacketListBuilder::addPacket(std::uint64_t timeStamp, std::span<const std::uint32_t> words) {
  appendU32(bytes_, static_cast<std::uint32_t>(timeStamp));
  appendU32(bytes_, static_cast<std::uint32_t>(timeStamp >> 32));
  appendU32(bytes_, static_cast<std::uint32_t>(words.size()));
  for (std::uint32_t w : words) appendU32(bytes_, w);
  // Pre-increments so that offset 4 holds the new count, which keeps bytes() a complete list after
  // every call.
  writeU32(bytes_, 4, ++packetCount_);
}

void MidiPacketListBuilder::clear() {
  // Cutting back to 8 bytes keeps the protocol word that the constructor wrote.
  bytes_.resize(kMidiPacketListHeaderBytes);
  packetCount_ = 0;
  writeU32(bytes_, 4, 0);
}

}  // namespace cw
