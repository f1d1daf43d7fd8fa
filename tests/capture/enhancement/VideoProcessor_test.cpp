/*
 * Checks VideoProcessor's path from enhancement values to frames. A Snapshot copies the model's
 * seven values into floats and neutralises non-finite ones. The static plan turns a Snapshot into
 * optional blur, colour, sharpening and vignette steps, and process applies that plan to a pixel
 * buffer. The plan tests pin which step runs for each value, and how brightness, contrast,
 * saturation and temperature fuse into one affine colour step. The process tests cover three
 * things: handing the input back when no step runs, output buffers reused from a pool that keep
 * the input's host time, and blur radii scaled to a reduced frame's full size.
 */
#include "app/capture/enhancement/VideoProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/capture/enhancement/CameraEnhancementModel.h"
#include "tests/capture/detail/ReferenceEnhancement.h"
#include "tests/fakes/AveragedDown.h"
#include "tests/fakes/TestImages.h"
#include "tests/fakes/TestValues.h"

namespace cw::test {
namespace {

using Snapshot = VideoProcessor::Snapshot;
// Float NaN and infinity for building Snapshots directly; the model's double setters are fed kNaN
// and kInf instead.
constexpr float kFloatNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kFloatInf = std::numeric_limits<float>::infinity();

// Neutral means no change: brightness and temperature 0, contrast and saturation 1, and the three
// detail steps 0. isNeutral must agree with these defaults.
TEST(VideoProcessorSnapshot, DefaultIsNeutral) {
  VideoProcessor::Snapshot s;
  EXPECT_EQ(s.brightness, 0.0f);
  EXPECT_EQ(s.contrast, 1.0f);
  EXPECT_EQ(s.saturation, 1.0f);
  EXPECT_EQ(s.temperature, 0.0f);
  EXPECT_EQ(s.skinSmoothing, 0.0f);
  EXPECT_EQ(s.sharpening, 0.0f);
  EXPECT_EQ(s.vignette, 0.0f);
  EXPECT_TRUE(s.isNeutral());
}

// Studio's values pass through the double model into floats. Comparing with float literals works
// because narrowing the double rounds the same way the literal does.
TEST(VideoProcessorSnapshot, CopiesTheSevenValuesInSinglePrecision) {
  auto prefs = Preferences::inMemory();
  CameraEnhancementModel m(*prefs);
  m.setPreset(CameraPreset::studio);
  m.setVignette(0.3);
  VideoProcessor::Snapshot s(m);
  EXPECT_EQ(s.brightness, 0.15f);
  EXPECT_EQ(s.contrast, 1.1f);
  EXPECT_EQ(s.saturation, 1.15f);
  EXPECT_EQ(s.temperature, 0.1f);
  EXPECT_EQ(s.skinSmoothing, 0.4f);
  EXPECT_EQ(s.sharpening, 0.25f);
  EXPECT_EQ(s.vignette, 0.3f);
}

// A hand-edited preference must not reach the chain as NaN or infinity.
TEST(VideoProcessorSnapshot, NonFiniteValuesAndValuesBeyondSinglePrecisionBecomeNeutral) {
  auto prefs = Preferences::inMemory();
  CameraEnhancementModel m(*prefs);
  // 1e300 and -1e300 are finite doubles but overflow float, so they are handled like the NaN and
  // infinities below and fall back to brightness 0 and contrast 1.
  m.setBrightness(1e300);
  m.setContrast(-1e300);
  m.setSaturation(kNaN);
  m.setTemperature(kInf);
  m.setSkinSmoothing(-kInf);
  m.setSharpening(kNaN);
  // The vignette stays in range, so the expected snapshot shows that only the bad values are
  // replaced, not the whole snapshot.
  m.setVignette(0.5);
  VideoProcessor::Snapshot s(m);
  Snapshot expected;
  expected.vignette = 0.5f;
  EXPECT_EQ(s, expected);
}

TEST(VideoProcessorSnapshot, CleanedReplacesEachNonFiniteValueByItsNeutral) {
  // snapshotOf takes brightness, contrast, saturation, temperature, skin smoothing, sharpening and
  // vignette in that order, as the studio plan case below confirms.
  const Snapshot dirty = snapshotOf(kFloatNaN, kFloatInf, -kFloatInf, kFloatNaN, kFloatInf, -kFloatInf, kFloatNaN);
  EXPECT_EQ(dirty.cleaned(), Snapshot{});
  // cleaned leaves finite values exactly as they are; it does not clamp them.
  const Snapshot fine = snapshotOf(0.2f, 0.7f, 1.9f, -0.4f, 0.9f, 0.6f, 0.8f);
  EXPECT_EQ(fine.cleaned(), fine);
}

// ---------------------------------------------------------------- the plan

struct PlanCase {
  std::string name;
  Snapshot snapshot;
  // Expected blur mix. The cases give it a sigma of twice the skin smoothing amount, capped at 8,
  // and the amount itself as the mix: 0.4 gives {0.8, 0.4}, while 5 would give sigma 10 and gets
  // 8.
  std::optional<filters::BlurMix> smoothing;
  std::optional<ColorControls> colorControls;
  // Expected neutral temperature in kelvin. The cases map temperature t to 6500 + 3000·t, held
  // within 1500 to 12000: 0.5 gives 8000 and 0.1 gives 6800. 2 would give 12500 and is held at
  // 12000, and -2 would give 500 and is held at 1500.
  std::optional<float> neutral;
  // Expected unsharp mask, built by the same rule: sigma is twice the sharpening, capped at 8, and
  // the amount is the sharpening itself, so 100 gives {8, 100}.
  std::optional<filters::UnsharpMask> sharpening;
  std::optional<float> vignette;
};

TEST(VideoProcessorPlan, WhichStepsRunAndWithWhat) {
  using filters::BlurMix;
  using filters::UnsharpMask;
  // Exactly zero, negative zero included, skips the temperature step, and negative detail amounts
  // skip their steps. A NaN contrast is cleaned to 1 without dropping the brightness beside it.
  const std::vector<PlanCase> cases = {
      {"neutral", Snapshot{}, {}, {}, {}, {}, {}},
      {"temperature 0.5", snapshotOf(0, 1, 1, 0.5f, 0, 0, 0), {}, {}, 8000.0f, {}, {}},
      {"temperature -0.5", snapshotOf(0, 1, 1, -0.5f, 0, 0, 0), {}, {}, 5000.0f, {}, {}},
      {"temperature 0.1", snapshotOf(0, 1, 1, 0.1f, 0, 0, 0), {}, {}, 6800.0f, {}, {}},
      {"temperature at the upper limit", snapshotOf(0, 1, 1, 2, 0, 0, 0), {}, {}, 12000.0f, {}, {}},
      {"temperature at the lower limit", snapshotOf(0, 1, 1, -2, 0, 0, 0), {}, {}, 1500.0f, {}, {}},
      {"temperature exactly 0 skips", snapshotOf(0, 1, 1, 0, 0, 0, 0), {}, {}, {}, {}, {}},
      {"temperature -0 skips", snapshotOf(0, 1, 1, -0.0f, 0, 0, 0), {}, {}, {}, {}, {}},
      {"sharpening 0.25", snapshotOf(0, 1, 1, 0, 0, 0.25f, 0), {}, {}, {}, UnsharpMask{0.5f, 0.25f}, {}},
      {"sharpening 100: sigma capped", snapshotOf(0, 1, 1, 0, 0, 100, 0), {}, {}, {}, UnsharpMask{8, 100}, {}},
      {"contrast 1.1 alone", snapshotOf(0, 1.1f, 1, 0, 0, 0, 0), {}, ColorControls{0, 1.1f, 1}, {}, {}, {}},
      {"brightness alone", snapshotOf(-0.2f, 1, 1, 0, 0, 0, 0), {}, ColorControls{-0.2f, 1, 1}, {}, {}, {}},
      {"saturation 0 alone", snapshotOf(0, 1, 0, 0, 0, 0, 0), {}, ColorControls{0, 1, 0}, {}, {}, {}},
      {"skin smoothing 0.4", snapshotOf(0, 1, 1, 0, 0.4f, 0, 0), BlurMix{0.8f, 0.4f}, {}, {}, {}, {}},
      {"skin smoothing 1", snapshotOf(0, 1, 1, 0, 1, 0, 0), BlurMix{2, 1}, {}, {}, {}, {}},
      {"skin smoothing 5: sigma capped", snapshotOf(0, 1, 1, 0, 5, 0, 0), BlurMix{8, 5}, {}, {}, {}, {}},
      {"vignette 0.3", snapshotOf(0, 1, 1, 0, 0, 0, 0.3f), {}, {}, {}, {}, 0.3f},
      {"negative smoothing, sharpening and vignette skip", snapshotOf(0, 1, 1, 0, -0.5f, -0.5f, -0.5f), {}, {}, {}, {}, {}},
      {"studio", snapshotOf(0.15f, 1.1f, 1.15f, 0.1f, 0.4f, 0.25f, 0), BlurMix{0.8f, 0.4f}, ColorControls{0.15f, 1.1f, 1.15f},
       6800.0f, UnsharpMask{0.5f, 0.25f}, {}},
      {"NaN and infinities cleaned",
       snapshotOf(kFloatNaN, kFloatInf, -kFloatInf, kFloatNaN, kFloatInf, kFloatNaN, kFloatInf), {}, {}, {}, {}, {}},
      {"NaN contrast beside a brightness", snapshotOf(0.1f, kFloatNaN, 1, 0, 0, 0, 0), {}, ColorControls{0.1f, 1, 1}, {}, {},
       {}},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.name);
    // plan works from the Snapshot alone, with no processor instance.
    const EnhancementPlan p = VideoProcessor::plan(c.snapshot);
    EXPECT_EQ(p.steps.smoothing, c.smoothing);
    EXPECT_EQ(p.colorControls, c.colorControls);
    EXPECT_EQ(p.neutralTemperature, c.neutral);
    EXPECT_EQ(p.steps.sharpening, c.sharpening);
    // Only the vignette's amount is compared.
    EXPECT_EQ(p.steps.vignette.has_value(), c.vignette.has_value());
    if (p.steps.vignette && c.vignette) {
      EXPECT_EQ(p.steps.vignette->amount, *c.vignette);
    }
    // Colour controls and temperature share one colour step, which exists when either is planned.
    // empty is true only when no step at all runs.
    EXPECT_EQ(p.steps.color.has_value(), c.colorControls || c.neutral);
    EXPECT_EQ(p.empty(), !c.smoothing && !c.colorControls && !c.neutral && !c.sharpening && !c.vignette);
  }
}

// The colour controls' formulas, then the adaptation from 8000 K to 6500 K (worked out apart,
// from the same formulas): the fused affine does both.
TEST(VideoProcessorPlan, FusesColourControlsAndTemperatureInTheirOrder) {
  // Row-major 3×3: row r of the expected output is the dot product of row r with the colour after
  // the controls.
  constexpr double k8000[9] = {1.037127266,  0.052022409, 0.008429565, -0.002478543, 0.990001911,
                               0.002913274, -0.003806770, -0.013457693, 0.851649257};
  // Brightness 0.1, contrast 1.2, saturation 0.6 and temperature 0.5, which maps to 8000 K as in
  // the plan cases.
  const EnhancementPlan p = VideoProcessor::plan(snapshotOf(0.1f, 1.2f, 0.6f, 0.5f, 0, 0, 0));
  ASSERT_TRUE(p.steps.color);
  for (const std::array<double, 3>& rgb :
       {std::array<double, 3>{0.2, 0.5, 0.9}, std::array<double, 3>{1, 0, 0.3}, std::array<double, 3>{0, 0, 0}}) {
    // Luminance of the input colour, towards which a saturation of 0.6 pulls each channel.
    const double l = 0.2125 * rgb[0] + 0.7154 * rgb[1] + 0.0721 * rgb[2];
    std::array<double, 3> controlled{};
    for (int c = 0; c < 3; ++c)
      controlled[c] = (l + double(0.6f) * (rgb[c] - l) - 0.5) * double(1.2f) + 0.5 + double(0.1f);
    for (int r = 0; r < 3; ++r) {
      const double expected =
          k8000[3 * r] * controlled[0] + k8000[3 * r + 1] * controlled[1] + k8000[3 * r + 2] * controlled[2];
      const auto& m = p.steps.color->matrix;
      // The step maps a colour as matrix × rgb + offset, so this one affine must reproduce both
      // stages for every test colour.
      const double got = m[3 * r] * rgb[0] + m[3 * r + 1] * rgb[1] + m[3 * r + 2] * rgb[2] + p.steps.color->offset[r];
      EXPECT_NEAR(got, expected, 1e-8) << "row " << r;
    }
  }
}

TEST(VideoProcessorPlan, ContrastAloneScalesAroundTheMiddle) {
  const EnhancementPlan p = VideoProcessor::plan(snapshotOf(0, 1.1f, 1, 0, 0, 0, 0));
  ASSERT_TRUE(p.steps.color);
  for (int r = 0; r < 3; ++r) {
    // With only contrast 1.1, (x − 0.5)·1.1 + 0.5 = 1.1·x − 0.05: a diagonal of 1.1 and an offset
    // of −0.05 on each channel.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(p.steps.color->matrix[3 * r + c], r == c ? 1.1 : 0, 1e-7);
    EXPECT_NEAR(p.steps.color->offset[r], -0.05, 1e-7);
  }
}

// ---------------------------------------------------------------- processing frames

TEST(VideoProcessorProcess, ReturnsTheInputItselfWhenNoStepRuns) {
  // The argument is the thread count, which is raised to at least 1 as the last test shows.
  VideoProcessor processor(2);
  const PixelBufferRef frame = randomImage(32, 18, 1);
  // Each case leaves every step out after cleaning, so process must hand back the very same
  // buffer, compared by address.
  const std::vector<std::pair<std::string, std::optional<Snapshot>>> cases = {
      {"no snapshot", std::nullopt},
      {"neutral", Snapshot{}},
      {"negative steps", snapshotOf(0, 1, 1, 0, -1, -0.5f, -0.2f)},
      {"non-finite values", snapshotOf(kFloatNaN, kFloatInf, kFloatNaN, -kFloatInf, kFloatNaN, kFloatInf, kFloatNaN)},
  };
  for (const auto& [name, snapshot] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(processor.process(frame, snapshot).get(), frame.get());
  }
  // A null frame yields null even when a step would run.
  EXPECT_EQ(processor.process(nullptr, snapshotOf(0.2f, 1, 1, 0, 0, 0, 0)), nullptr);
}

TEST(VideoProcessorProcess, AnEnhancedFrameComesFromThePoolWithTheInputsHostTime) {
  VideoProcessor processor(2);
  const auto frame = randomImage(40, 30, 2);
  // Checked below to carry over to the output buffer.
  frame->setHostTime(123'456'789);
  const Snapshot s = snapshotOf(0.1f, 1, 1, 0, 0, 0, 0);
  const PixelBuffer* first = nullptr;
  {
    const PixelBufferRef out = processor.process(frame, s);
    ASSERT_NE(out, nullptr);
    EXPECT_NE(out.get(), frame.get());
    EXPECT_EQ(out->width(), 40);
    EXPECT_EQ(out->height(), 30);
    EXPECT_EQ(out->hostTime(), 123'456'789);
    // Every output pixel is expected to be fully opaque, with its alpha byte at 255.
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) ASSERT_EQ(out->row(y)[4 * x + 3], 255);
    // Only the address is kept; out is released at the end of this block so the pool can hand the
    // buffer out again.
    first = out.get();
  }
  // Released, the buffer is reused for the next frame.
  EXPECT_EQ(processor.process(frame, s).get(), first);
  // A 64×36 frame must come back at 64×36, not in the size of the pooled 40×30 buffer.
  const PixelBufferRef larger = processor.process(randomImage(64, 36, 3), s);
  ASSERT_NE(larger, nullptr);
  EXPECT_EQ(larger->width(), 64);
  EXPECT_EQ(larger->height(), 36);
}

// Detail down to `block` pixels: random blocks of colour, in the middle range a face and a room
// fill (so that studio's colour controls rarely clip).
std::shared_ptr<PixelBuffer> blockyPicture(int width, int height, int block = 4) {
  // One extra cell on each axis covers sizes not divisible by block, so the lookups y / block and
  // x / block stay inside the grid.
  const auto cells = randomImage(width / block + 1, height / block + 1, 11);
  auto picture = PixelBuffer::make(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 4; ++c)
        picture->mutableRow(y)[4 * x + c] = static_cast<std::uint8_t>(64 + cells->row(y / block)[4 * (x / block) + c] / 3);
  return picture;
}

// Mean absolute difference per colour channel, alpha skipped, taken over a's size; b must be at
// least as large.
double meanColourDifference(const PixelBuffer& a, const PixelBuffer& b) {
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width() * 4; ++x)
      if (x % 4 != 3) sum += std::abs(int(a.row(y)[x]) - int(b.row(y)[x]));
  // Divides by width × height × 3 because only three of the four bytes of each pixel were summed.
  return sum / (double(a.width()) * a.height() * 3);
}

// Studio on a frame the camera decoded reduced looks as studio on the full frame seen at that
// size: the blurs' radii shrink with the picture. The same reduced picture enhanced as if it
// were the camera's full size is visibly softer.
TEST(VideoProcessorProcess, AReducedFrameIsEnhancedAsTheFullPictureWouldLookAtItsSize) {
  // Studio's preset values are turned straight into a Snapshot, with no model involved.
  const Snapshot studio(*presetValues(CameraPreset::studio));
  VideoProcessor processor(2);
  const auto full = blockyPicture(960, 544, 8);
  // The full-size result is the reference; averaged down, it gives what the enhanced full picture
  // looks like at each reduced size.
  const PixelBufferRef fullEnhanced = processor.process(PixelBufferRef(full), studio);
  for (int reduction : {2, 4}) {
    SCOPED_TRACE(reduction);
    const int w = 960 / reduction, h = 544 / reduction;
    const auto expected = averagedDown(*fullEnhanced, w, h);
    const auto reduced = averagedDown(*full, w, h);
    // Marks the reduced copy as standing for a 960×544 camera picture, from which process scales
    // the blur radii.
    reduced->setFullSize(960, 544);
    const PixelBufferRef out = processor.process(PixelBufferRef(reduced), studio);
    ASSERT_EQ(out->width(), w);
    EXPECT_TRUE(out->isReduced()) << "it still stands for the camera's picture";
    EXPECT_EQ(out->fullWidth(), 960);
    const double difference = meanColourDifference(*expected, *out);
    // The average channel difference must be within 1.5 of 255 levels.
    EXPECT_LE(difference, 1.5);
    // The same pixels without a full size, so process treats them as a full picture and blurs with
    // unscaled radii.
    const auto asIfFull = averagedDown(*full, w, h);
    const double unscaled = meanColourDifference(*expected, *processor.process(PixelBufferRef(asIfFull), studio));
    // The unscaled result must be at least 30 % further from the reference, at both reductions 2
    // and 4.
    EXPECT_GT(unscaled, 1.3 * difference) << "the blurs' size matters at this reduction";
  }
}

TEST(VideoProcessorProcess, ThreadCountIsKeptWithinLimits) {
  EXPECT_EQ(VideoProcessor(3).threadCount(), 3);
  // A thread count of zero is raised to one.
  EXPECT_EQ(VideoProcessor(0).threadCount(), 1);
  // The default lies between 1 and kMaxDefaultThreads, inclusive.
  EXPECT_GE(VideoProcessor::defaultThreadCount(), 1);
  EXPECT_LE(VideoProcessor::defaultThreadCount(), VideoProcessor::kMaxDefaultThreads);
}

}  // namespace
}  // namespace cw::test
