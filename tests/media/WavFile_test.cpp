/*
 * Tests the WAV parser on byte images built in memory and on files written by sox. The helpers
 * build a RIFF/WAVE image chunk by chunk in little-endian order, and riff patches the outer size
 * once every chunk is in. parseWav then returns either a file with its rate, channel count and
 * float samples, or an error with a kind, a message and a byte offset. Limits are passed per call,
 * and readWavFile covers reading from disk.
 */
#include "platform/media/WavFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fakes/AudioFixtures.h"

namespace cw::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The low byte goes first, so put16(b, 0x1234) appends 0x34 and then 0x12.
void put16(Bytes& b, unsigned v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
void put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}
void putTag(Bytes& b, const char* tag) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(tag[i]));
}
// The declared size is written as given, so a test can make it disagree with the body. An
// odd-length body gets a zero pad byte that the declared size does not count.
void chunk(Bytes& b, const char* tag, const Bytes& body, std::uint32_t declared) {
  putTag(b, tag);
  put32(b, declared);
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() % 2) b.push_back(0);
}
void chunk(Bytes& b, const char* tag, const Bytes& body) { chunk(b, tag, body, std::uint32_t(body.size())); }

Bytes fmtBody(unsigned tag, unsigned channels, std::uint32_t rate, unsigned bits, int blockAlign = -1) {
  Bytes f;
  // Block align defaults to bytes per frame; for example, 2 channels of 16 bits give 4. Passing
  // blockAlign lets a test write a wrong value.
  unsigned align = blockAlign >= 0 ? unsigned(blockAlign) : channels * bits / 8;
  put16(f, tag);
  put16(f, channels);
  put32(f, rate);
  put32(f, rate * align);
  put16(f, align);
  put16(f, bits);
  return f;
}
Bytes extensibleBody(unsigned subTag, unsigned channels, std::uint32_t rate, unsigned bits, bool knownGuid = true) {
  // The extension follows the plain 16-byte format: an extension size of 22, the valid bits, a
  // channel mask of 0, the sub-format tag and a fixed 14-byte tail.
  Bytes f = fmtBody(0xFFFE, channels, rate, bits);
  put16(f, 22);
  put16(f, bits);
  put32(f, 0);
  put16(f, subTag);
  const std::uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  f.insert(f.end(), tail, tail + 14);
  // Changing the tail's last byte gives a sub-format the parser must refuse.
  if (!knownGuid) f.back() = 0x72;
  return f;
}
Bytes pcm16(std::initializer_list<int> values) {
  Bytes d;
  // Casting through int16 gives the two's-complement bits, so -1 is written as 0xFFFF.
  for (int v : values) put16(d, unsigned(std::uint16_t(std::int16_t(v))));
  return d;
}
Bytes float32(std::initializer_list<float> values) {
  Bytes d;
  for (float v : values) {
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    put32(d, u);
  }
  return d;
}
Bytes riff(const std::vector<std::pair<const char*, Bytes>>& chunks) {
  Bytes b;
  putTag(b, "RIFF");
  // The outer size is not known yet. It is patched below as the total length minus the 8 bytes of
  // the RIFF tag and the size field.
  put32(b, 0);
  putTag(b, "WAVE");
  for (const auto& [tag, body] : chunks) chunk(b, tag, body);
  std::uint32_t size = std::uint32_t(b.size() - 8);
  std::memcpy(b.data() + 4, &size, 4);
  return b;
}

struct GoodCase {
  const char* name;
  Bytes bytes;
  double rate;
  unsigned channels;
  std::vector<float> samples;
};

TEST(WavFile, DecodesTheFormatsItKnows) {
  // The 3-byte LIST body is padded to 4 bytes, so fmt is found only if the parser skips the pad
  // byte.
  Bytes oddChunkFirst = riff({{"LIST", Bytes{1, 2, 3}}, {"fmt ", fmtBody(1, 1, 8000, 16)}, {"data", pcm16({1, -1})}});
  // Integer samples are scaled by 1/32768, so 16384 reads as 0.5, -32768 as -1 and 32767 as just
  // under 1. Float samples pass through unchanged.
  std::vector<GoodCase> cases = {
      {"pcm16 mono", riff({{"fmt ", fmtBody(1, 1, 22050, 16)}, {"data", pcm16({16384, -32768, 0, 32767})}}), 22050, 1,
       {0.5f, -1.0f, 0.0f, 32767 / 32768.0f}},
      {"float32 stereo", riff({{"fmt ", fmtBody(3, 2, 48000, 32)}, {"data", float32({0.25f, -0.5f, 1.0f, 0.0f})}}),
       48000, 2, {0.25f, -0.5f, 1.0f, 0.0f}},
      {"extensible float, three channels",
       riff({{"fmt ", extensibleBody(3, 3, 16000, 32)}, {"data", float32({0.1f, 0.2f, 0.3f})}}), 16000, 3,
       {0.1f, 0.2f, 0.3f}},
      {"extensible pcm16", riff({{"fmt ", extensibleBody(1, 1, 44100, 16)}, {"data", pcm16({-16384})}}), 44100, 1,
       {-0.5f}},
      {"odd chunk padded before fmt", oddChunkFirst, 8000, 1, {1 / 32768.0f, -1 / 32768.0f}},
      {"chunk after data", riff({{"fmt ", fmtBody(1, 1, 8000, 16)}, {"data", pcm16({2})}, {"LIST", Bytes{9, 9}}}), 8000,
       1, {2 / 32768.0f}},
      {"empty data", riff({{"fmt ", fmtBody(1, 2, 8000, 16)}, {"data", {}}}), 8000, 2, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WavReadResult r = parseWav(c.bytes);
    ASSERT_TRUE(r.file.has_value()) << r.error->message;
    EXPECT_FALSE(r.error.has_value());
    EXPECT_EQ(r.file->sampleRate, c.rate);
    EXPECT_EQ(r.file->channelCount, c.channels);
    EXPECT_EQ(r.file->samples, c.samples);
    // The frame count is the number of samples over the channel count, so empty data gives zero
    // frames rather than an error.
    EXPECT_EQ(r.file->frameCount(), c.samples.size() / c.channels);
  }
}

TEST(WavFile, DataLongerThanTheFileIsCutToWholeFrames) {
  // Streamed writers leave 0xFFFFFFFF; a torn last frame is dropped.
  Bytes b;
  putTag(b, "RIFF");
  put32(b, 0xFFFFFFFF);
  putTag(b, "WAVE");
  chunk(b, "fmt ", fmtBody(1, 2, 8000, 16));
  // Six bytes of data against 4-byte stereo frames make one whole frame, and the last two bytes
  // are dropped.
  Bytes data = pcm16({100, 200, 300});  // one and a half stereo frames
  chunk(b, "data", data, 0xFFFFFFFF);
  WavReadResult r = parseWav(b);
  ASSERT_TRUE(r.file.has_value());
  EXPECT_EQ(r.file->frameCount(), 1u);
  EXPECT_EQ(r.file->samples, (std::vector<float>{100 / 32768.0f, 200 / 32768.0f}));
}

TEST(WavFile, RefusesWhatItCannotRead) {
  Bytes truncatedFmt = riff({{"fmt ", fmtBody(1, 1, 8000, 16)}});
  // Cutting 4 bytes leaves the fmt chunk declaring 16 bytes with only 12 present.
  truncatedFmt.resize(truncatedFmt.size() - 4);
  Bytes notWave = riff({});
  // Byte 8 is the first letter of the WAVE form type.
  notWave[8] = 'A';
  struct BadCase {
    const char* name;
    Bytes bytes;
    WavErrorKind kind;
  };
  // Block align 2 is wrong for 16-bit stereo, which needs 4. A 14-byte fmt is shorter than the
  // 16-byte plain format.
  std::vector<BadCase> cases = {
      {"shorter than a header", Bytes{'R', 'I', 'F', 'F'}, WavErrorKind::truncated},
      {"not riff", Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, WavErrorKind::notWave},
      {"not wave", notWave, WavErrorKind::notWave},
      {"no fmt", riff({{"data", pcm16({1})}}), WavErrorKind::missingFormat},
      {"fmt runs past the end", truncatedFmt, WavErrorKind::truncated},
      {"no data", riff({{"fmt ", fmtBody(1, 1, 8000, 16)}}), WavErrorKind::missingData},
      {"24-bit pcm", riff({{"fmt ", fmtBody(1, 1, 8000, 24)}, {"data", Bytes{0, 0, 0}}}), WavErrorKind::unsupportedFormat},
      {"64-bit float", riff({{"fmt ", fmtBody(3, 1, 8000, 64)}, {"data", Bytes(8, 0)}}), WavErrorKind::unsupportedFormat},
      {"16-bit float", riff({{"fmt ", fmtBody(3, 1, 8000, 16)}, {"data", Bytes(2, 0)}}), WavErrorKind::unsupportedFormat},
      {"no channels", riff({{"fmt ", fmtBody(1, 0, 8000, 16)}, {"data", pcm16({1})}}), WavErrorKind::unsupportedFormat},
      {"too many channels", riff({{"fmt ", fmtBody(1, 65, 8000, 16)}, {"data", pcm16({1})}}), WavErrorKind::unsupportedFormat},
      {"rate 0", riff({{"fmt ", fmtBody(1, 1, 0, 16)}, {"data", pcm16({1})}}), WavErrorKind::unsupportedFormat},
      {"block align wrong", riff({{"fmt ", fmtBody(1, 2, 8000, 16, 2)}, {"data", pcm16({1, 2})}}),
       WavErrorKind::unsupportedFormat},
      {"short fmt", riff({{"fmt ", Bytes(14, 0)}, {"data", pcm16({1})}}), WavErrorKind::unsupportedFormat},
      {"unknown extensible guid", riff({{"fmt ", extensibleBody(3, 1, 8000, 32, false)}, {"data", float32({0})}}),
       WavErrorKind::unsupportedFormat},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WavReadResult r = parseWav(c.bytes);
    EXPECT_FALSE(r.file.has_value());
    ASSERT_TRUE(r.error.has_value());
    EXPECT_EQ(r.error->kind, c.kind) << r.error->message;
    EXPECT_LE(r.error->offset, c.bytes.size());
  }
}

TEST(WavFile, LimitsAreArguments) {
  Bytes b = riff({{"fmt ", fmtBody(1, 1, 8000, 16)}, {"data", pcm16({1, 2})}});
  WavLimits small;
  // One byte under the image's own size is enough to refuse it as too large.
  small.maxFileBytes = b.size() - 1;
  EXPECT_EQ(parseWav(b, small).error->kind, WavErrorKind::tooLarge);
  WavLimits slow;
  // A maximum below the file's 8000 Hz makes the same image an unsupported format rather than a
  // size error.
  slow.maxSampleRate = 4000;
  EXPECT_EQ(parseWav(b, slow).error->kind, WavErrorKind::unsupportedFormat);
}

TEST(WavFile, ReadsFilesThatSoxWrites) {
  AudioFixtures audio;
  struct SoxCase {
    const char* name;
    std::vector<std::string> encoding;
    unsigned channels;
  };
  std::vector<SoxCase> cases = {
      {"float32 stereo", {"-e", "floating-point", "-b", "32"}, 2},
      {"pcm16 mono", {"-e", "signed-integer", "-b", "16"}, 1},
      {"float32 five channels", {"-e", "floating-point", "-b", "32"}, 5},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    std::string out = audio.path("case" + std::to_string(i) + ".wav");
    std::vector<std::string> args = {"-R", "-n", "-r", "8000", "-c", std::to_string(c.channels)};
    args.insert(args.end(), c.encoding.begin(), c.encoding.end());
    // 0.5 s at 8000 Hz is 4000 frames, the count checked below.
    args.insert(args.end(), {out, "synth", "0.5", "sine", "440", "vol", "0.5"});
    audio.sox(args);
    WavReadResult r = readWavFile(out);
    ASSERT_TRUE(r.file.has_value()) << r.error->message;
    EXPECT_EQ(r.file->sampleRate, 8000);
    EXPECT_EQ(r.file->channelCount, c.channels);
    EXPECT_EQ(r.file->frameCount(), 4000u);
    double sum = 0;
    for (std::size_t f = 0; f < r.file->frameCount(); ++f) {
      // Only the first channel of each frame is summed, stepping by the channel count through the
      // interleaved samples.
      float v = r.file->samples[f * c.channels];
      sum += double(v) * v;
    }
    // A sine at half scale has an RMS of 0.5 / sqrt(2).
    EXPECT_NEAR(std::sqrt(sum / double(r.file->frameCount())), 0.5 / std::sqrt(2.0), 0.01);
  }
}

TEST(WavFile, MissingFileIsUnreadable) {
  WavReadResult r = readWavFile("/nonexistent/cuewright.wav");
  ASSERT_TRUE(r.error.has_value());
  EXPECT_EQ(r.error->kind, WavErrorKind::unreadable);
}

}  // namespace
}  // namespace cw::test
