/*
 * Reads RIFF/WAVE data into interleaved float samples. parseWav checks the size and the RIFF
 * header, walks the chunks keeping the first format chunk and the first data chunk, checks the
 * format against WavLimits, then converts 16-bit PCM or copies 32-bit float samples. readWavFile
 * loads a whole file, checks its size against the same limit, and hands the bytes to parseWav.
 * Failures come back as a WavError with a kind, a byte offset and a message instead of an
 * exception.
 */
#include "platform/media/WavFile.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace cw {
namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// The tail shared by the KSDATAFORMAT_SUBTYPE GUIDs after their first two bytes.
constexpr std::uint8_t kSubformatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                             0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Little-endian reads from single bytes, so the result does not depend on the host's byte order or
// on alignment.
std::uint16_t le16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// Every error result goes through here, so WavReadResult holds either a file or an error, never
// both.
WavReadResult fail(WavErrorKind kind, std::size_t offset, std::string message) {
  return WavReadResult{std::nullopt, WavError{kind, offset, std::move(message)}};
}

// The fields of the format chunk in use; for an extensible format `tag` is replaced by the
// subformat's tag.
struct Format {
  std::uint16_t tag = 0;
  unsigned channels = 0;
  std::uint32_t rate = 0;
  unsigned blockAlign = 0;
  unsigned bits = 0;
};

}  // namespace

WavReadResult parseWav(std::span<const std::uint8_t> bytes, const WavLimits& limits) {
  // Checked before any byte is read, so an oversize input fails early.
  if (bytes.size() > limits.maxFileBytes) return fail(WavErrorKind::tooLarge, 0, "file too large");
  // Twelve bytes hold "RIFF", the RIFF size and "WAVE"; the RIFF size itself is never read.
  if (bytes.size() < 12) return fail(WavErrorKind::truncated, bytes.size(), "shorter than a RIFF header");
  if (std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return fail(WavErrorKind::notWave, 0, "not a RIFF/WAVE file");

  std::optional<Format> format;
  std::size_t formatOffset = 0;
  std::optional<std::span<const std::uint8_t>> data;

  std::size_t pos = 12;
  // A chunk header is a four-byte id and a little-endian size; the walk stops when fewer than 8
  // bytes remain.
  while (pos + 8 <= bytes.size()) {
    const std::uint8_t* head = bytes.data() + pos;
    const std::uint32_t declared = le32(head + 4);
    const std::size_t bodyStart = pos + 8;
    const std::size_t available = bytes.size() - bodyStart;
    if (std::memcmp(head, "data", 4) == 0) {
      // Streamed writers leave the size at 0 or 0xFFFFFFFF: take what is there.
      std::size_t size = declared > available ? available : declared;
      // Only the first data chunk counts. One that runs past the end stops the walk, since no
      // chunk after it can be found.
      if (!data) data = bytes.subspan(bodyStart, size);
      if (declared > available) break;
    } else if (declared > available) {
      return fail(WavErrorKind::truncated, pos, "chunk runs past the end of the file");
    } else if (std::memcmp(head, "fmt ", 4) == 0 && !format) {
      if (declared < 16) return fail(WavErrorKind::unsupportedFormat, pos, "format chunk too short");
      const std::uint8_t* f = head + 8;
      Format fm;
      fm.tag = le16(f);
      fm.channels = le16(f + 2);
      fm.rate = le32(f + 4);
      // The byte rate at offset 8 is skipped; block alignment sits at 12 and bits per sample at
      // 14.
      fm.blockAlign = le16(f + 12);
      fm.bits = le16(f + 14);
      if (fm.tag == kFormatExtensible) {
        if (declared < 40) return fail(WavErrorKind::unsupportedFormat, pos, "extensible format chunk too short");
        // The subformat GUID starts at byte 24 of the body; its first two bytes carry the actual
        // format tag and its other bytes must match kSubformatTail.
        const std::uint8_t* guid = f + 24;
        if (std::memcmp(guid + 2, kSubformatTail, sizeof kSubformatTail) != 0)
          return fail(WavErrorKind::unsupportedFormat, pos, "unknown extensible subformat");
        fm.tag = le16(guid);
      }
      format = fm;
      formatOffset = pos;
    }
    // A declared size of 3 moves the walk on by 4 bytes past the body, since an odd chunk is
    // followed by one pad byte.
    std::size_t next = bodyStart + std::size_t(declared) + (declared & 1u);  // chunks are padded to even
    // Ends the walk if the sum wrapped around and would not move forward.
    if (next <= pos) break;
    pos = next;
  }

  // The offset reported is where the chunk walk stopped.
  if (!format) return fail(WavErrorKind::missingFormat, pos, "no format chunk");
  const Format& fm = *format;
  const bool pcm16 = fm.tag == kFormatPcm && fm.bits == 16;
  const bool float32 = fm.tag == kFormatFloat && fm.bits == 32;
  if (!pcm16 && !float32)
    return fail(WavErrorKind::unsupportedFormat, formatOffset, "only 16-bit PCM and 32-bit float are read");
  if (fm.channels == 0 || fm.channels > limits.maxChannels)
    return fail(WavErrorKind::unsupportedFormat, formatOffset, "unsupported channel count");
  if (fm.rate == 0 || fm.rate > limits.maxSampleRate)
    return fail(WavErrorKind::unsupportedFormat, formatOffset, "unsupported sample rate");
  const unsigned bytesPerSample = fm.bits / 8;
  // Stereo 16-bit needs a block alignment of 2 × 2 = 4; the frame count below relies on this
  // match.
  if (fm.blockAlign != fm.channels * bytesPerSample)
    return fail(WavErrorKind::unsupportedFormat, formatOffset, "block alignment does not match the format");
  if (!data) return fail(WavErrorKind::missingData, pos, "no data chunk");

  // A partial frame at the end is dropped: 10 data bytes at block alignment 4 make 2 frames, 4
  // samples in stereo.
  const std::size_t frames = data->size() / fm.blockAlign;
  const std::size_t count = frames * fm.channels;
  WavFile file;
  file.sampleRate = double(fm.rate);
  file.channelCount = fm.channels;
  file.samples.resize(count);
  const std::uint8_t* p = data->data();
  if (pcm16) {
    for (std::size_t i = 0; i < count; ++i, p += 2)
      file.samples[i] = float(std::int16_t(le16(p))) / 32768.0f;
  } else {
    // The little-endian word's bits are taken as an IEEE float without conversion.
    for (std::size_t i = 0; i < count; ++i, p += 4) file.samples[i] = std::bit_cast<float>(le32(p));
  }
  return WavReadResult{std::move(file), std::nullopt};
}

WavReadResult readWavFile(const std::string& path, const WavLimits& limits) {
  // Opening at the end makes tellg() the file's size.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return fail(WavErrorKind::unreadable, 0, "cannot open " + path + ": " + std::strerror(errno));
  const std::streamoff size = in.tellg();
  if (size < 0) return fail(WavErrorKind::unreadable, 0, "cannot read " + path);
  // The size is checked before the buffer is allocated, so an oversize file is never loaded.
  if (std::uint64_t(size) > limits.maxFileBytes) return fail(WavErrorKind::tooLarge, 0, "file too large");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
    return fail(WavErrorKind::unreadable, 0, "cannot read " + path);
  // parseWav checks the size again and does all of the format checks.
  return parseWav(bytes, limits);
}

}  // namespace cw
