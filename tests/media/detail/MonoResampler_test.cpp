/*
 * Checks that MonoResampler turns float mono audio at rates from 8 kHz to 96 kHz into 16-bit
 * samples at 16000 a second, keeping length, level and pitch. It also checks that unusable rates
 * are refused, that a rate change mid-stream keeps going, that values beyond full scale clip, and
 * that downmixToMono averages the channels. Each test makes convert calls and then flush into one
 * growing output vector, which the helpers measure.
 */
#include "platform/media/detail/MonoResampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace cw::detail {
namespace {

// The sample count is rate * seconds truncated; an amplitude of 0.5 gives an RMS of 0.5/√2, about
// 0.354.
std::vector<float> sine(double frequency, double rate, double seconds, double amplitude = 0.5) {
  std::vector<float> s(std::size_t(rate * seconds));
  for (std::size_t i = 0; i < s.size(); ++i)
    s[i] = float(amplitude * std::sin(2 * std::numbers::pi * frequency * double(i) / rate));
  return s;
}

// Dividing by 32768 puts the RMS on the same scale as the float input, where 1.0 is full scale.
double rms(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
  return std::sqrt(sum / double(to - from)) / 32768.0;
}

// Counts sign changes between neighbours in [from, to); zero counts as positive.
std::size_t zeroCrossings(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
  std::size_t n = 0;
  for (std::size_t i = from + 1; i < to; ++i) n += (s[i - 1] < 0) != (s[i] < 0);
  return n;
}

TEST(MonoResampler, KeepsLengthLevelAndPitchAtEveryRate) {
  for (double rate : {8000.0, 16000.0, 22050.0, 44100.0, 48000.0, 96000.0}) {
    SCOPED_TRACE(rate);
    const std::vector<float> in = sine(440, rate, 1.0);
    MonoResampler r;
    std::vector<std::int16_t> out;
    // In buffers of 1024, as the audio thread hands them over.
    for (std::size_t first = 0; first < in.size(); first += 1024) {
      // The last buffer is short: at 22050 Hz, 22050 = 21 * 1024 + 546, so it holds 546 samples.
      const std::size_t n = std::min<std::size_t>(1024, in.size() - first);
      ASSERT_TRUE(r.convert(std::span<const float>(in).subspan(first, n), rate, out));
    }
    // flush emits what the resampler still holds, so one second comes to about 16000 samples.
    r.flush(out);
    EXPECT_NEAR(double(out.size()), 16000.0, 40.0);
    // Measured over the middle 14000 samples only, away from both ends of the output.
    EXPECT_NEAR(rms(out, 1000, 15000), 0.5 / std::sqrt(2.0), 0.01);
    // 440 Hz crosses zero 880 times a second.
    EXPECT_NEAR(double(zeroCrossings(out, 1000, 15000)), 880.0 * 14000 / 16000, 3.0);
  }
}

// A refused call must also leave nothing behind for flush to emit.
TEST(MonoResampler, RefusesRatesItCannotUse) {
  const std::vector<float> in(1024, 0.25f);
  for (double rate : {0.0, -8000.0, 0.5, 2e6, std::numeric_limits<double>::quiet_NaN(),
                      std::numeric_limits<double>::infinity()}) {
    MonoResampler r;
    std::vector<std::int16_t> out;
    EXPECT_FALSE(r.convert(in, rate, out)) << rate;
    r.flush(out);
    EXPECT_TRUE(out.empty()) << rate;
  }
}

// Half a second at each rate gives about 8000 samples each; the wider tolerance covers the change
// between them.
TEST(MonoResampler, ARateChangeFlushesAndGoesOn) {
  MonoResampler r;
  std::vector<std::int16_t> out;
  ASSERT_TRUE(r.convert(sine(440, 48000, 0.5), 48000, out));
  ASSERT_TRUE(r.convert(sine(440, 8000, 0.5), 8000, out));
  r.flush(out);
  EXPECT_NEAR(double(out.size()), 16000.0, 60.0);
}

TEST(MonoResampler, ClipsBeyondFullScale) {
  MonoResampler r;
  std::vector<std::int16_t> out;
  // 4800 samples of +2.0 and then of -2.0, given at the output rate: index 2000 lies in the first
  // run and 7000 in the second, so each must hit an int16 limit.
  ASSERT_TRUE(r.convert(std::vector<float>(4800, 2.0f), 16000, out));
  ASSERT_TRUE(r.convert(std::vector<float>(4800, -2.0f), 16000, out));
  r.flush(out);
  ASSERT_GT(out.size(), 9000u);
  EXPECT_EQ(out[2000], 32767);
  EXPECT_EQ(out[7000], -32768);
}

TEST(DownmixToMono, AveragesTheChannelsOfEachFrame) {
  struct Case {
    std::vector<float> interleaved;
    std::size_t frames;
    unsigned channels;
    std::vector<float> mono;
  };
  // Each case lists interleaved samples, frames asked for, channel count and the expected mono;
  // zero channels gives no output.
  const Case cases[] = {
      {{0.5f, -0.5f, 0.25f}, 3, 1, {0.5f, -0.5f, 0.25f}},
      {{1.0f, 0.0f, 0.2f, 0.4f}, 2, 2, {0.5f, 0.3f}},
      {{0.3f, 0.3f, 0.3f, 0.9f, 0.0f, 0.0f}, 2, 3, {0.3f, 0.3f}},
      {{1.0f, 1.0f, 1.0f}, 2, 2, {1.0f}},  // a frame short: only whole frames
      {{1.0f}, 1, 0, {}},
  };
  for (const Case& c : cases) {
    const std::vector<float> got = downmixToMono(c.interleaved, c.frames, c.channels);
    ASSERT_EQ(got.size(), c.mono.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_FLOAT_EQ(got[i], c.mono[i]);
  }
}

}  // namespace
}  // namespace cw::detail
