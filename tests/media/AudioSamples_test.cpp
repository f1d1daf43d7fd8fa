/*
 * Tests how AudioSamples copies a float capture buffer, keeping only whole frames and turning
 * seconds into nanoseconds, and how it holds 16-bit samples.
 */
#include "platform/media/AudioSamples.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

TEST(AudioSamples, copiesACaptureBufferWithItsTimeInNanoseconds) {
  std::vector<float> values{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 9.0f};  // the last one is not a whole frame
  AudioBuffer b;
  b.samples = values;
  // 3 frames of 2 channels take 6 of the 7 values.
  b.frameCount = 3;
  b.channelCount = 2;
  b.sampleRate = 48000;
  // 12.5 s becomes 12'500'000'000 ns in hostTime.
  b.audioTime = 12.5;
  const AudioSamples s = AudioSamples::fromCapture(b);
  EXPECT_TRUE(s.isFloat());
  EXPECT_EQ(s.frameCount(), 3u);
  EXPECT_EQ(s.channelCount, 2u);
  EXPECT_EQ(s.sampleRate, 48000);
  EXPECT_EQ(s.hostTime, 12'500'000'000);
  EXPECT_EQ(std::get<std::vector<float>>(s.samples), std::vector<float>(values.begin(), values.begin() + 6));

  b.frameCount = 4;  // more frames than values: nothing is read past the end
  // 4 frames of 2 channels need 8 values but only 7 exist, so no frames are taken.
  EXPECT_EQ(AudioSamples::fromCapture(b).frameCount(), 0u);
}

TEST(AudioSamples, holdsSixteenBitSamplesToo) {
  const std::vector<std::int16_t> pcm{1, -1, 2, -2};
  // With one channel, 4 values make 4 frames; the last argument is the host time, kept as given.
  const AudioSamples s = AudioSamples::fromInt16(pcm, 1, 44100, 7);
  EXPECT_FALSE(s.isFloat());
  EXPECT_EQ(s.frameCount(), 4u);
  EXPECT_EQ(s.hostTime, 7);
  EXPECT_EQ(AudioSamples{}.frameCount(), 0u);
}

}  // namespace
}  // namespace cw
