/*
 * Tests a reader and a builder for MIDI packet lists. A table of single 32-bit words checks which
 * ones count as MIDI 1.0 note-ons and the note number each gives. The builder's output is compared
 * byte for byte with the expected layout. A table of whole lists checks the notes, the packets
 * read, and the error kind with its offset and packet index. Lists are made with the builder and
 * then damaged by changing their bytes. A last test scans every prefix of a good list for reads
 * that stay inside it.
 */
#include "platform/media/MidiPacketList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace cw::test {
namespace {

using Kind = MidiPacketListError::Kind;

// Notes are collected in the order the callback reports them. The scan result, with packetsRead
// and any error, is copied out only when scanOut is given.
std::vector<std::uint8_t> notesOf(std::span<const std::uint8_t> list, MidiPacketListScan* scanOut = nullptr) {
  std::vector<std::uint8_t> notes;
  const MidiPacketListScan scan = forEachMidiNoteOn(list, [&](std::uint8_t n) { notes.push_back(n); });
  if (scanOut) *scanOut = scan;
  return notes;
}

std::vector<std::uint8_t> bytesOf(const MidiPacketListBuilder& b) { return {b.bytes().begin(), b.bytes().end()}; }

// Overwrites four bytes little-endian starting at `at`. The vector is not grown, so at + 4 must
// not exceed its size.
void putU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

struct WordCase {
  const char* name;
  std::uint32_t word;
  std::optional<std::uint8_t> note;
};

// Message type in the top nibble, group next, then status, data 1, data 2.
const WordCase kWordCases[] = {
    {"note-on channel 1", 0x20903C64, 60},
    {"note-on channel 10", 0x20993C64, 60},
    {"note-on channel 16", 0x209F0001, 0},
    {"note-on group 3", 0x23904001, 64},
    {"note-on group 16", 0x2F907F7F, 127},
    {"note number masked to 7 bits", 0x2090BC40, 60},
    {"velocity 0 is no note", 0x20903C00, std::nullopt},
    {"velocity with only the top bit is 0", 0x20903C80, std::nullopt},
    {"note-off", 0x20803C40, std::nullopt},
    {"note-off velocity 0", 0x20803C00, std::nullopt},
    {"poly pressure", 0x20A03C40, std::nullopt},
    {"controller", 0x20B04050, std::nullopt},
    {"program change", 0x20C00500, std::nullopt},
    {"channel pressure", 0x20D04000, std::nullopt},
    {"pitch bend", 0x20E00040, std::nullopt},
    {"utility word", 0x00903C40, std::nullopt},
    {"system clock", 0x10F80000, std::nullopt},
    {"system word shaped like a note-on", 0x10903C40, std::nullopt},
    {"sysex 7 word", 0x30163C40, std::nullopt},
    {"MIDI 2.0 note-on", 0x40903C00, std::nullopt},
    {"MIDI 2.0 velocity word", 0xFFFF0000, std::nullopt},
    {"data 128 word", 0x50903C40, std::nullopt},
    {"all zero", 0x00000000, std::nullopt},
};

TEST(MidiPacketList, WordTable) {
  for (const WordCase& c : kWordCases) {
    SCOPED_TRACE(c.name);
    // A note-on needs message type 2, status 9 on any channel and any group, and a velocity
    // nonzero in its low 7 bits. So 0x20903C80 fails, because its velocity 0x80 masked to 7 bits
    // is 0. For a note number, 0x2090BC40 gives 0xBC & 0x7F = 0x3C, which is 60.
    EXPECT_EQ(isMidi1NoteOn(c.word), c.note.has_value());
    if (c.note) {
      EXPECT_EQ(midiNoteNumber(c.word), *c.note);
    }
    // The same word inside a list gives the same answer.
    MidiPacketListBuilder list;
    // The time stamp is arbitrary. Only the word decides whether a note is reported.
    list.addPacket(7, {c.word});
    std::vector<std::uint8_t> expected;
    if (c.note) expected.push_back(*c.note);
    EXPECT_EQ(notesOf(list.bytes()), expected);
  }
}

TEST(MidiPacketList, BuilderWritesTheLayoutLittleEndian) {
  MidiPacketListBuilder list;
  // Every byte of this time stamp is different, so the reversed order in `expected` shows the
  // little-endian layout.
  list.addPacket(0x0102030405060708ull, {0x20903C64u});
  list.addPacket(9, {});
  const std::vector<std::uint8_t> expected = {
      1,    0,    0,    0,     // protocol
      2,    0,    0,    0,     // packets
      0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,  // time stamp
      1,    0,    0,    0,     // words
      0x64, 0x3C, 0x90, 0x20,  // note-on
      9,    0,    0,    0,    0, 0, 0, 0,  // time stamp
      0,    0,    0,    0,     // no words
  };
  EXPECT_EQ(bytesOf(list), expected);
  EXPECT_EQ(list.packetCount(), 2u);
  list.clear();
  EXPECT_TRUE(list.empty());
  // After clear(), only the 8-byte header remains, with protocol 1 and a packet count of 0.
  EXPECT_EQ(bytesOf(list), (std::vector<std::uint8_t>{1, 0, 0, 0, 0, 0, 0, 0}));
}

struct ListCase {
  std::string name;
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> notes;
  std::uint32_t packetsRead;
  std::optional<MidiPacketListError> error;
};

// The list header is 8 bytes and each packet header is 12, with an 8-byte time stamp and a 4-byte
// word count. So a one-word first packet has its count at offset 16 and its words at 20, and ends
// at 24. Error offsets below are counted on that layout.
std::vector<ListCase> listCases() {
  std::vector<ListCase> cases;
  {
    MidiPacketListBuilder b;
    cases.push_back({"no packets", bytesOf(b), {}, 0, std::nullopt});
  }
  {
    MidiPacketListBuilder b;
    b.addPacket(1, {0x20903C64, 0x20993E01});
    cases.push_back({"two note-ons in one packet, in order", bytesOf(b), {60, 62}, 1, std::nullopt});
  }
  {
    MidiPacketListBuilder b;
    b.addPacket(1, {0x20904001});
    b.addPacket(2, {0x20903C01});
    cases.push_back({"note-ons in two packets, in order", bytesOf(b), {64, 60}, 2, std::nullopt});
  }
  {
    MidiPacketListBuilder b;
    b.addPacket(1, {0x20903C64});
    b.addPacket(2, {});
    b.addPacket(3, {0x20903D64});
    cases.push_back({"an empty packet between two", bytesOf(b), {60, 61}, 3, std::nullopt});
  }
  {
    MidiPacketListBuilder b;
    b.addPacket(1, {0x20803C40, 0x20B00140, 0x20903C00, 0x10F80000, 0x40903C00, 0x20953F10});
    cases.push_back({"only the note-on among other messages", bytesOf(b), {63}, 1, std::nullopt});
  }
  {
    MidiPacketListBuilder b;
    b.addPacket(1, {0x20903C64});
    auto bytes = bytesOf(b);
    bytes.insert(bytes.end(), {0x64, 0x3D, 0x90, 0x20});
    // A note-on word appended after the last counted packet must not be read.
    cases.push_back({"bytes after the counted packets are ignored", bytes, {60}, 1, std::nullopt});
  }
  // Anything shorter than the 8-byte list header fails at offset 0 with no packets read.
  cases.push_back({"no bytes", {}, {}, 0, MidiPacketListError{Kind::truncatedListHeader, 0, 0}});
  cases.push_back({"seven bytes", {1, 0, 0, 0, 1, 0, 0}, {}, 0, MidiPacketListError{Kind::truncatedListHeader, 0, 0}});
  {
    MidiPacketListBuilder b;
    b.addPacket(1, {0x20903C64});
    auto bytes = bytesOf(b);
    putU32(bytes, 4, 2);
    // Packet 0 is read in full, giving note 60. The header of packet 1 would start at 24, where
    // the bytes end.
    cases.push_back({"count beyond the packets present", bytes, {60}, 1,
                     MidiPacketListError{Kind::truncatedPacketHeader, 24, 1}});
  }
  {
    MidiPacketListBuilder b;
    b.addPacket(1, {0x20903C64});
    auto bytes = bytesOf(b);
    putU32(bytes, 4, 0xFFFFFFFF);
    cases.push_back({"huge packet count", bytes, {60}, 1, MidiPacketListError{Kind::truncatedPacketHeader, 24, 1}});
  }
  {
    MidiPacketListBuilder b;
    b.addPacket(1, {0x20903C64});
    b.addPacket(2, {0x20903D64, 0x20903E64});
    auto bytes = bytesOf(b);
    bytes.resize(bytes.size() - 1);
    // Packet 1's header spans 24 to 36, and its two words need 36 to 44. One byte short, the words
    // fail at 36, and only packet 0's note is kept.
    cases.push_back({"last word cut short", bytes, {60}, 1, MidiPacketListError{Kind::truncatedPacketWords, 36, 1}});
  }
  {
    MidiPacketListBuilder b;
    b.addPacket(1, {0x20903C64});
    auto bytes = bytesOf(b);
    putU32(bytes, 16, 0xFFFFFFFF);
    // The error is reported before any word of packet 0 is read, so the note at 20 is not
    // reported.
    cases.push_back({"huge word count", bytes, {}, 0, MidiPacketListError{Kind::truncatedPacketWords, 20, 0}});
  }
  {
    MidiPacketListBuilder b;
    b.addPacket(1, {0x20903C64});
    auto bytes = bytesOf(b);
    // The wrapped length of 4 would fit the 4 bytes present. Expecting the error shows that the
    // reader does not use the wrapped length.
    putU32(bytes, 16, 0x40000001);  // 4 x count wraps to 4 in 32 bits
    cases.push_back({"word count whose byte length wraps", bytes, {}, 0,
                     MidiPacketListError{Kind::truncatedPacketWords, 20, 0}});
  }
  return cases;
}

TEST(MidiPacketList, ListTable) {
  for (const ListCase& c : listCases()) {
    SCOPED_TRACE(c.name);
    MidiPacketListScan scan;
    EXPECT_EQ(notesOf(c.bytes, &scan), c.notes);
    EXPECT_EQ(scan.packetsRead, c.packetsRead);
    EXPECT_EQ(scan.error, c.error);
  }
}

// Every cut of a good list stays inside its bytes (each prefix is its own allocation, so the
// address sanitizer sees an overread) and yields a prefix of the notes, whole packets only.
TEST(MidiPacketList, EveryPrefixIsReadSafely) {
  // The full list is 56 bytes: the 8-byte header, packet 0 from 8 to 28 (two words), packet 1 from
  // 28 to 40, and packet 2 from 40 to 56.
  MidiPacketListBuilder b;
  b.addPacket(1, {0x20903C64, 0x20903D64});
  b.addPacket(2, {});
  b.addPacket(3, {0x20903E64});
  const auto full = bytesOf(b);
  const std::vector<std::uint8_t> allNotes = {60, 61, 62};
  for (std::size_t n = 0; n < full.size(); ++n) {
    SCOPED_TRACE(n);
    const std::vector<std::uint8_t> prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
    MidiPacketListScan scan;
    const auto notes = notesOf(prefix, &scan);
    ASSERT_TRUE(scan.error.has_value());
    EXPECT_LE(scan.error->offset, n);
    // Packet 0 is complete only in prefixes of 28 bytes or more. For example, n = 24 holds the
    // first word but yields no note. Packet 2 ends at 56, beyond every prefix, so the count is
    // either 0 or 2.
    EXPECT_TRUE(notes.size() == 0 || notes.size() == 2) << notes.size();
    EXPECT_TRUE(std::equal(notes.begin(), notes.end(), allNotes.begin()));
  }
  MidiPacketListScan scan;
  // Only the whole list scans with no error and gives all three notes.
  EXPECT_EQ(notesOf(full, &scan), allNotes);
  EXPECT_FALSE(scan.error.has_value());
}

}  // namespace
}  // namespace cw::test
