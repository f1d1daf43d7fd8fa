// WavFile: a RIFF/WAVE file decoded to interleaved 32-bit floats. Reads 16-bit PCM and
// 32-bit IEEE float, plain or WAVE_FORMAT_EXTENSIBLE, any channel count up to
// WavLimits::maxChannels. Every length in the file is checked against the bytes present; a
// data chunk that claims more than the file holds is cut to the whole frames present.
//
//   WavReadResult r = readWavFile("speech.wav");
//   if (r.file) play(r.file->samples, r.file->channelCount, r.file->sampleRate);
//   else log(r.error->message);
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cw {

struct WavLimits {
  std::size_t maxFileBytes = std::size_t{1} << 30;  // 1 GiB
  unsigned maxChannels = 64;
  std::uint32_t maxSampleRate = 1'000'000;  // frames per second
};

enum class WavErrorKind { unreadable, tooLarge, notWave, truncated, missingFormat, unsupportedFormat, missingData };

struct WavError {
  WavErrorKind kind;
  std::size_t offset;  // byte position where the problem was found
  std::string message;
};

struct WavFile {
  double sampleRate = 0;  // frames per second
  unsigned channelCount = 0;
  std::vector<float> samples;  // frame by frame, channelCount values each

  [[nodiscard]] std::size_t frameCount() const { return channelCount ? samples.size() / channelCount : 0; }
  [[nodiscard]] double duration() const { return sampleRate > 0 ? double(frameCount()) / sampleRate : 0; }
};

struct WavReadResult {
  std::optional<WavFile> file;
  std::optional<WavError> error;  // set exactly when file is not
};

// Any thread; pure.
[[nodiscard]] WavReadResult parseWav(std::span<const std::uint8_t> bytes, const WavLimits& limits = {});
// Any thread; blocks while the file is read.
[[nodiscard]] WavReadResult readWavFile(const std::string& path, const WavLimits& limits = {});

}  // namespace cw
