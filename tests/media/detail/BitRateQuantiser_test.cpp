// The per-frame quantiser against model encoders: frames whose size falls with the quantiser
// as real pictures' do, gently or steeply, with x264's threads holding frames back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "platform/media/detail/BitRateQuantiser.h"

namespace cw::test {
namespace {

using detail::BitRateQuantiser;

// A frame's size: complexity x 2^(-slope x qp), key frames `keyRatio` times as large, with
// +-20 % of frame-to-frame jitter; `delay` frames in flight before the first comes out.
struct ModelEncoder {
  double complexity;  // bits at qp 0
  double slope = 1.0 / 6;
  double keyRatio = 3;
  std::size_t delay = 0;
  std::mt19937 random{5};
  std::deque<std::int64_t> held;

  double jitter = 0.2;

  // Codes one frame at `qp` and returns its size in bits; the sizes of the frames that come
  // out go to `q`.
  double code(BitRateQuantiser& q, int qp, bool key) {
    std::uniform_real_distribution<double> spread(1 - jitter, 1 + jitter);
    const double bits = complexity * std::exp2(-slope * qp) * (key ? keyRatio : 1) * spread(random);
    held.push_back(std::int64_t(bits / 8));
    while (held.size() > delay) {
      q.coded(held.front());
      held.pop_front();
    }
    return bits;
  }
};

struct Frames {
  std::vector<double> bits;  // every frame's, in order
  std::vector<int> qps;
  std::vector<bool> keys;

  [[nodiscard]] double bitsPerSecond(int fps, std::size_t from, std::size_t to) const {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += bits[i];
    return sum * fps / double(to - from);
  }
  // The spread of the quantisers of frames between key frames.
  [[nodiscard]] int spread(std::size_t from, std::size_t to) const {
    int lo = 1000, hi = -1000;
    for (std::size_t i = from; i < to; ++i) {
      if (keys[i]) continue;
      lo = std::min(lo, qps[i]);
      hi = std::max(hi, qps[i]);
    }
    return hi - lo;
  }
};

struct Case {
  const char* name;
  int fps;
  double slope;
  double keyRatio;
  std::size_t delay;
  double startQp;  // the quantiser at which the model meets the rate
};

class BitRateQuantiserHolds : public ::testing::TestWithParam<Case> {};

// Settles on the rate within a few seconds and then stays within a few steps of one quantiser
// (where size doubles a step, paying back a key frame takes two or three), however steeply
// size falls with it and however late sizes come back.
TEST_P(BitRateQuantiserHolds, theAverageRateAtANearlyConstantQuantiser) {
  const Case c = GetParam();
  const std::int64_t rate = 640 * 480 * 6;
  BitRateQuantiser q(rate, c.fps, 640 * 480);
  ModelEncoder encoder;
  encoder.slope = c.slope;
  encoder.keyRatio = c.keyRatio;
  encoder.delay = c.delay;
  // Frames between key frames meet their share at startQp; key frames push the quantiser a
  // little coarser than that.
  encoder.complexity = double(rate) / c.fps * std::exp2(c.slope * c.startQp);
  Frames r;
  for (int i = 0; i < c.fps * 20; ++i) {
    const bool key = i % (2 * c.fps) == 0;
    const int qp = q.next(key, 1.0 / c.fps);
    r.bits.push_back(encoder.code(q, qp, key));
    r.qps.push_back(qp);
    r.keys.push_back(key);
  }
  const std::size_t half = r.bits.size() / 2;
  EXPECT_NEAR(r.bitsPerSecond(c.fps, half, r.bits.size()) / double(rate), 1.0, 0.05) << c.name;
  EXPECT_LE(r.spread(half, r.bits.size()), 3) << c.name;
  // Key frames a little finer than the frames around them.
  for (std::size_t i = half; i + 1 < r.bits.size(); ++i) {
    if (r.keys[i]) {
      EXPECT_LE(r.qps[i], r.qps[i + 1] - BitRateQuantiser::kKeyFrameOffset + 1) << c.name << " frame " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Encoders, BitRateQuantiserHolds,
    ::testing::Values(Case{"detailed picture, sizes at once", 30, 1.0 / 6, 3, 0, 26},
                      Case{"detailed picture, x264's threads hold 12 frames", 30, 1.0 / 6, 3, 12, 30},
                      Case{"still noisy picture: size doubles a step near its noise", 30, 1.0, 1.5, 3, 21},
                      Case{"the same at 60 fps, 6 frames held", 60, 1.0, 1.5, 6, 21},
                      Case{"starts far too fine", 30, 1.0 / 6, 3, 3, 45},
                      Case{"starts far too coarse", 30, 1.0 / 6, 3, 3, 12}),
    [](const ::testing::TestParamInfo<Case>& info) { return "case" + std::to_string(info.index); });

// A picture that gets eight times as costly (a still room, then someone walks in): the
// quantiser goes coarser by the 18 steps that takes, and the rate is back within seconds.
TEST(BitRateQuantiser, followsAChangeOfPicture) {
  const int fps = 30;
  const std::int64_t rate = 1280 * 720 * 6;
  for (const double factor : {8.0, 1.0 / 8}) {
    BitRateQuantiser q(rate, fps, 1280 * 720);
    ModelEncoder encoder;
    encoder.delay = 3;
    encoder.jitter = 0;
    encoder.complexity = double(rate) / fps * std::exp2(30.0 / 6);
    std::vector<double> bits;
    std::vector<int> qps;
    for (int i = 0; i < fps * 30; ++i) {
      if (i == fps * 10) encoder.complexity *= factor;
      const bool key = i % (2 * fps) == 0;
      const int qp = q.next(key, 1.0 / fps);
      const double size = encoder.code(q, qp, key);
      bits.push_back(size);
      qps.push_back(qp);
    }
    double later = 0;
    for (int i = fps * 15; i < fps * 30; ++i) later += bits[std::size_t(i)];
    EXPECT_NEAR(later / 15 / double(rate), 1.0, 0.05) << factor;
    EXPECT_NEAR(qps[std::size_t(fps * 29 + 1)] - qps[std::size_t(fps * 9 + 1)], 6 * std::log2(factor), 2) << factor;
  }
}

// Encoders that make nothing, or far more than any rate: the quantiser ends at its bounds, and
// nonsense frame times are taken as a frame period.
TEST(BitRateQuantiser, staysWithinItsBoundsWhateverComesBack) {
  struct Extreme {
    std::int64_t bytes;
    int bound;
  };
  const Extreme extremes[] = {{0, BitRateQuantiser::kMinQp}, {std::int64_t(1) << 40, BitRateQuantiser::kMaxQp}};
  for (const Extreme e : extremes) {
    BitRateQuantiser q(1'000'000, 30, 640 * 480);
    int qp = 0;
    for (int i = 0; i < 30 * 30; ++i) {
      const double seconds = i % 3 == 0 ? std::nan("") : i % 3 == 1 ? -1.0 : 1e12;
      qp = q.next(false, seconds);
      ASSERT_GE(qp, BitRateQuantiser::kMinQp);
      ASSERT_LE(qp, BitRateQuantiser::kMaxQp);
      q.coded(e.bytes);
    }
    EXPECT_EQ(qp, e.bound);
    EXPECT_EQ(q.framesInFlight(), 0u);
  }
  BitRateQuantiser q(1'000'000, 30, 640 * 480);
  EXPECT_EQ(q.coded(1000), -1) << "nothing in flight";
}

}  // namespace
}  // namespace cw::test
