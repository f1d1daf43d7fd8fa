// The fast chain against the plain double-precision reference, and the properties the filters
// keep whatever the picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/capture/enhancement/CameraPreset.h"
#include "app/capture/enhancement/VideoProcessor.h"
#include "tests/capture/detail/ReferenceEnhancement.h"
#include "tests/fakes/TestImages.h"

namespace cw::test {
namespace {

using Snapshot = VideoProcessor::Snapshot;

// Converts a named preset's double values to the processor's float snapshot. It dereferences the
// optional, so it is only called with presets that have values, never Custom.
Snapshot fromPreset(CameraPreset preset) {
  const EnhancementValues v = *presetValues(preset);
  return snapshotOf(float(v.brightness),    float(v.contrast),   float(v.saturation), float(v.temperature),
                  float(v.skinSmoothing), float(v.sharpening), float(v.vignette));
}

// A snapshot with one field set. The rest are neutral, or taken from s when s is passed.
Snapshot with(float Snapshot::*field, float value, Snapshot s = {}) {
  s.*field = value;
  return s;
}

struct Setting {
  std::string name;
  Snapshot snapshot;
};

// The presets, each slider's two extremes, negative values, and all extremes at once.
std::vector<Setting> settings() {
  // Studio's colours with skin smoothing and vignette pushed below zero, to test negative inputs
  // on top of the other steps.
  Snapshot studioNegative = fromPreset(CameraPreset::studio);
  studioNegative.skinSmoothing = -0.5f;
  studioNegative.vignette = -0.3f;
  return {
      {"none", fromPreset(CameraPreset::none)},
      {"natural", fromPreset(CameraPreset::natural)},
      {"studio", fromPreset(CameraPreset::studio)},
      {"brightness -0.5", with(&Snapshot::brightness, -0.5f)},
      {"brightness 0.5", with(&Snapshot::brightness, 0.5f)},
      {"contrast 0.5", with(&Snapshot::contrast, 0.5f)},
      {"contrast 1.5", with(&Snapshot::contrast, 1.5f)},
      {"saturation 0", with(&Snapshot::saturation, 0)},
      {"saturation 2", with(&Snapshot::saturation, 2)},
      {"temperature -0.5", with(&Snapshot::temperature, -0.5f)},
      {"temperature 0.5", with(&Snapshot::temperature, 0.5f)},
      {"skin smoothing 1", with(&Snapshot::skinSmoothing, 1)},
      {"sharpening 1", with(&Snapshot::sharpening, 1)},
      {"vignette 1", with(&Snapshot::vignette, 1)},
      {"all lowest", snapshotOf(-0.5f, 0.5f, 0, -0.5f, 0, 0, 0)},
      {"all highest", snapshotOf(0.5f, 1.5f, 2, 0.5f, 1, 1, 1)},
      {"negative smoothing, sharpening and vignette", snapshotOf(0, 1, 1, 0, -0.5f, -1, -0.5f)},
      {"studio with negative smoothing and vignette", studioNegative},
  };
}

// Runs every setting on one random picture and holds each result against the reference. The seed
// depends on the size, so each size gets different pixels.
void expectNearTheReference(int width, int height, std::size_t stride) {
  VideoProcessor processor(3);
  const auto image = randomImage(width, height, static_cast<unsigned>(width * 31 + height), stride);
  for (const Setting& s : settings()) {
    SCOPED_TRACE(s.name + " on " + std::to_string(width) + "x" + std::to_string(height));
    const PixelBufferRef fast = processor.process(image, s.snapshot);
    ASSERT_NE(fast, nullptr);
    const auto expected = referenceEnhance(*image, s.snapshot);
    // When no step runs, the processor returns the input buffer itself. Its alpha stays its own,
    // while the reference always packs 255, yet the comparison must still be exact.
    if (fast == image) {
      // Nothing ran: the input itself, whose alpha is its own.
      EXPECT_TRUE(VideoProcessor::plan(s.snapshot).empty());
      EXPECT_EQ(maxDifference(*fast, *expected, 3), 0);
    } else {
      // Float work may round one level away from the double reference in any channel.
      EXPECT_LE(maxDifference(*fast, *expected), 1);
    }
  }
}

TEST(VideoProcessorChain, SmallPicturesWithinOneOfTheReference) {
  expectNearTheReference(1, 1, 0);
  expectNearTheReference(3, 2, 0);
  // 17 * 4 + 4 = 72 bytes per row, so 4 bytes of padding follow the 68 used.
  expectNearTheReference(17, 9, 17 * 4 + 4);  // rows not aligned
  expectNearTheReference(64, 36, 0);
}

TEST(VideoProcessorChain, Hd720WithinOneOfTheReference) { expectNearTheReference(1280, 720, 0); }

// Slider values whose blurs leave their faintest outer taps out (deviations 0.4, 0.5, 0.68, 0.8,
// 1.34, 1.68), alone and together with the studio colours, on noise and on sparse bright dots,
// where a missing tap shows most.
TEST(VideoProcessorChain, BlursWithoutTheirFaintestTapsStayWithinOneOfTheReference) {
  VideoProcessor processor(2);
  // A black picture with a white pixel every 7 pixels from (3, 3). Only the three colour bytes are
  // set, so alpha stays 0. Isolated bright points show a missing outer tap most clearly.
  auto dots = uniformImage(96, 64, 0, 0, 0);
  for (int y = 3; y < 64; y += 7)
    for (int x = 3; x < 96; x += 7) std::memset(dots->mutableRow(y) + 4 * x, 255, 3);
  const std::vector<std::pair<std::string, PixelBufferRef>> images = {{"noise", randomImage(96, 64, 12)},
                                                                      {"dots", dots}};
  // For skin smoothing the deviation is twice the value, so 0.2 gives 0.4 and 0.84 gives 1.68.
  // This matches value 1 giving the sigma 2 blur.
  for (float v : {0.2f, 0.25f, 0.34f, 0.4f, 0.67f, 0.84f}) {
    Snapshot studioColours = fromPreset(CameraPreset::studio);
    studioColours.skinSmoothing = v;
    studioColours.sharpening = v;
    const std::vector<Setting> blurs = {{"skin smoothing", with(&Snapshot::skinSmoothing, v)},
                                        {"sharpening", with(&Snapshot::sharpening, v)},
                                        {"both with the studio colours", studioColours}};
    for (const Setting& s : blurs)
      for (const auto& [name, image] : images) {
        SCOPED_TRACE(s.name + " " + std::to_string(v) + " on " + name);
        EXPECT_LE(maxDifference(*processor.process(image, s.snapshot), *referenceEnhance(*image, s.snapshot)), 1);
      }
  }
}

// At value 1, skin smoothing equals a plain Gaussian blur of deviation 2 within one level.
TEST(VideoProcessorChain, SkinSmoothingOneIsTheSigmaTwoBlur) {
  VideoProcessor processor(2);
  const auto image = randomImage(45, 31, 5);
  const PixelBufferRef out = processor.process(image, with(&Snapshot::skinSmoothing, 1));
  EXPECT_LE(maxDifference(*out, *referenceBlur(*image, 2)), 1);
}

// A blur of a constant picture equals the picture, so an unsharp mask adds nothing to it. Black,
// white and mixed channels, and a smoothing of 4, check that no rounding drifts.
TEST(VideoProcessorChain, UniformPicturesPassBlurAndUnsharpMaskUnchanged) {
  VideoProcessor processor(2);
  const std::vector<Setting> blurs = {
      {"skin smoothing 0.4", with(&Snapshot::skinSmoothing, 0.4f)},
      {"skin smoothing 1", with(&Snapshot::skinSmoothing, 1)},
      {"skin smoothing 4", with(&Snapshot::skinSmoothing, 4)},
      {"sharpening 1", with(&Snapshot::sharpening, 1)},
      {"both", snapshotOf(0, 1, 1, 0, 0.7f, 0.9f, 0)},
  };
  for (const auto& [b, g, r] : {std::array<int, 3>{0, 0, 0}, {255, 255, 255}, {17, 128, 230}, {201, 3, 99}}) {
    const auto image = uniformImage(23, 17, std::uint8_t(b), std::uint8_t(g), std::uint8_t(r));
    for (const Setting& s : blurs) {
      SCOPED_TRACE(s.name + " on " + std::to_string(b) + "," + std::to_string(g) + "," + std::to_string(r));
      EXPECT_TRUE(samePixels(*processor.process(image, s.snapshot), *image));
    }
  }
}

TEST(VideoProcessorChain, SaturationZeroGivesGreyOfTheSameLuma) {
  VideoProcessor processor(2);
  const auto image = randomImage(33, 21, 6);
  const PixelBufferRef out = processor.process(image, with(&Snapshot::saturation, 0));
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 33; ++x) {
      const std::uint8_t* in = image->row(y) + 4 * x;
      const std::uint8_t* px = out->row(y) + 4 * x;
      ASSERT_EQ(px[0], px[1]);
      ASSERT_EQ(px[1], px[2]);
      // Bytes are in B, G, R order, so in[2] is red and in[0] is blue. Half a level allows for
      // rounding to the nearest integer.
      const double luma = 0.2125 * in[2] + 0.7154 * in[1] + 0.0721 * in[0];
      ASSERT_NEAR(px[0], luma, 0.5 + 1e-6) << x << "," << y;
    }
}

TEST(VideoProcessorChain, TemperatureAboveZeroWarmsGreyAndBelowCoolsItInStep) {
  VideoProcessor processor(1);
  const auto grey = uniformImage(8, 8, 128, 128, 128);
  // Starts at 0 so the first ratio always counts as greater.
  double previous = 0;
  for (float t : {-0.5f, -0.3f, -0.1f, 0.1f, 0.3f, 0.5f}) {
    SCOPED_TRACE(t);
    const PixelBufferRef out = processor.process(grey, with(&Snapshot::temperature, t));
    // Red over blue at a pixel of mid grey. Above 1 is warmer and below 1 is cooler, and the ratio
    // rises strictly with temperature.
    const double redOverBlue = double(out->row(4)[4 * 4 + 2]) / out->row(4)[4 * 4];
    EXPECT_EQ(redOverBlue > 1, t > 0);
    EXPECT_EQ(redOverBlue < 1, t < 0);
    EXPECT_GT(redOverBlue, previous);
    previous = redOverBlue;
  }
}

TEST(VideoProcessorChain, VignetteKeepsTheCentreIsSymmetricAndNeverBrightensOutwards) {
  VideoProcessor processor(2);
  for (float v : {0.3f, 1.0f}) {
    SCOPED_TRACE(v);
    const Snapshot s = with(&Snapshot::vignette, v);
    const int w = 64, h = 36;
    const auto grey = uniformImage(w, h, 200, 200, 200);
    const PixelBufferRef out = processor.process(grey, s);
    // The centre pixel (32, 18) keeps its value of 200.
    EXPECT_EQ(out->row(h / 2)[4 * (w / 2)], 200);
    // Outwards along every row and column from the centre, never brighter.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int px = out->row(y)[4 * x];
        const int left = x > 0 ? out->row(y)[4 * (x - 1)] : 0;
        const int right = x + 1 < w ? out->row(y)[4 * (x + 1)] : 0;
        const int up = y > 0 ? out->row(y - 1)[4 * x] : 0;
        const int down = y + 1 < h ? out->row(y + 1)[4 * x] : 0;
        // Right of the centre, each pixel is no brighter than its left neighbour; the other three
        // checks mirror this. Columns 31 and 32 (rows 17 and 18) sit on either side of the centre
        // and are checked in neither direction.
        ASSERT_TRUE(x <= w / 2 || px <= left) << x << "," << y;
        ASSERT_TRUE(x >= w / 2 - 1 || px <= right) << x << "," << y;
        ASSERT_TRUE(y <= h / 2 || px <= up) << x << "," << y;
        ASSERT_TRUE(y >= h / 2 - 1 || px <= down) << x << "," << y;
      }
    // The corner must actually darken, so a vignette that changed nothing would fail.
    EXPECT_LT(out->row(0)[0], 200);
    const auto image = randomImage(w, h, 8);
    for (bool horizontally : {true, false}) {
      // Flipping before processing must equal flipping after it, so the falloff is symmetric about
      // both axes.
      const PixelBufferRef mirroredOut = processor.process(flipped(*image, horizontally), s);
      EXPECT_TRUE(samePixels(*mirroredOut, *flipped(*processor.process(image, s), horizontally)));
    }
  }
}

TEST(VideoProcessorChain, SameBytesForEveryThreadCount) {
  // All seven controls at once. The one-thread result is the reference, and 2, 3 and 8 threads
  // must match it byte for byte. 301x7 has fewer rows than 8 threads.
  const Snapshot everything = snapshotOf(0.2f, 1.3f, 1.4f, -0.3f, 0.8f, 0.7f, 0.6f);
  for (auto [w, h] : {std::pair{1280, 720}, std::pair{7, 301}, std::pair{301, 7}}) {
    const auto image = randomImage(w, h, 9);
    VideoProcessor one(1);
    const PixelBufferRef expected = one.process(image, everything);
    for (int threads : {2, 3, 8}) {
      SCOPED_TRACE(std::to_string(threads) + " threads on " + std::to_string(w) + "x" + std::to_string(h));
      VideoProcessor processor(threads);
      EXPECT_TRUE(samePixels(*processor.process(image, everything), *expected));
    }
  }
}

}  // namespace
}  // namespace cw::test
