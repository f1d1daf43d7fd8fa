#include "platform/media/filters/FilterChain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/media/filters/FilterKernels.h"
#include "tests/fakes/TestImages.h"

namespace cw::filters {
namespace {

using test::randomImage;
using test::samePixels;

struct StepsCase {
  std::string name;
  FilterSteps steps;
};

// Every step, with the radii the kernels unroll and the one they loop over, and those whose
// column blurs the row passes finish.
std::vector<StepsCase> stepCases() {
  FilterSteps all;
  all.smoothing = BlurMix{1.3f, 0.6f};
  all.color = then(colorControls(0.1, 1.2, 1.3), temperatureAdaptation(7000, 6500));
  all.sharpening = UnsharpMask{0.9f, 0.8f};
  all.vignette = Vignette{0.7f};
  FilterSteps studio;
  studio.smoothing = BlurMix{0.8f, 0.4f};
  studio.color = then(colorControls(0.15, 1.1, 1.15), temperatureAdaptation(6800, 6500));
  studio.sharpening = UnsharpMask{0.5f, 0.25f};
  FilterSteps widest;
  widest.smoothing = BlurMix{8, 1};
  widest.sharpening = UnsharpMask{8, 2};
  FilterSteps colourOnly;
  colourOnly.color = colorControls(-0.2, 0.7, 0);
  // Column blurs of radius 1 and 2 finished by the row passes, without a colour step.
  FilterSteps narrowTails;
  narrowTails.smoothing = BlurMix{0.4f, 0.7f};
  narrowTails.sharpening = UnsharpMask{0.7f, 0.5f};
  // A smoothing column blur of radius 3 finished by the unpacking, nothing after it.
  FilterSteps smoothingAlone;
  smoothingAlone.smoothing = BlurMix{1.0f, 0.5f};
  smoothingAlone.color = colorControls(0.05, 1.1, 0.9);
  return {{"all", all},
          {"studio", studio},
          {"widest blurs", widest},
          {"colour only", colourOnly},
          {"narrow column tails", narrowTails},
          {"smoothing alone", smoothingAlone}};
}

std::shared_ptr<PixelBuffer> filtered(FilterChain& chain, const PixelBuffer& in, const FilterSteps& steps) {
  auto out = PixelBuffer::make(in.width(), in.height());
  EXPECT_TRUE(chain.run(in, *out, steps));
  return out;
}

TEST(FilterChain, SameBytesForEveryThreadCount) {
  // 1280 wide: rows stored past the caches, read back by this thread after the workers' strips.
  for (auto [w, h] : {std::pair{301, 77}, std::pair{5, 130}, std::pair{64, 1}, std::pair{1280, 96}}) {
    const auto image = randomImage(w, h, 21);
    for (const StepsCase& c : stepCases()) {
      FilterChain one(1);
      const auto expected = filtered(one, *image, c.steps);
      for (int threads : {2, 3, 8}) {
        SCOPED_TRACE(c.name + ", " + std::to_string(threads) + " threads, " + std::to_string(w) + "x" +
                     std::to_string(h));
        FilterChain chain(threads);
        EXPECT_TRUE(samePixels(*filtered(chain, *image, c.steps), *expected));
      }
    }
  }
}

TEST(FilterChain, SameBytesOnEveryInstructionSet) {
  const std::vector<std::int64_t> targets = filterTargets();
  ASSERT_FALSE(targets.empty());
  for (auto [w, h] : {std::pair{1280, 720}, std::pair{37, 23}}) {
    const auto image = randomImage(w, h, 22);
    for (const StepsCase& c : stepCases()) {
      FilterChain chain(2);
      forceFilterTarget(targets.front());
      const auto expected = filtered(chain, *image, c.steps);
      for (std::size_t t = 1; t < targets.size(); ++t) {
        SCOPED_TRACE(c.name + " on " + filterTargetName(targets[t]) + ", " + std::to_string(w) + "x" +
                     std::to_string(h));
        forceFilterTarget(targets[t]);
        EXPECT_TRUE(samePixels(*filtered(chain, *image, c.steps), *expected));
      }
    }
  }
  forceFilterTarget(0);
}

// A chain keeps what it made for one frame's size and steps; each frame here must come out as
// from a chain that never ran before.
TEST(FilterChain, AFrameComesOutTheSameAfterFramesOfOtherSizesAndSteps) {
  const std::vector<StepsCase> cases = stepCases();
  FilterSteps fixedVignette = cases[1].steps;  // studio, which runs in fixed point
  fixedVignette.vignette = Vignette{0.4f};
  FilterSteps floatVignette = cases[3].steps;  // colour only, in floating point
  floatVignette.vignette = Vignette{0.4f};
  FilterSteps strongerVignette = fixedVignette;
  strongerVignette.vignette = Vignette{0.9f};
  const std::vector<std::pair<std::pair<int, int>, FilterSteps>> sequence = {
      {{64, 37}, fixedVignette},  {{64, 37}, floatVignette}, {{64, 37}, strongerVignette}, {{64, 38}, strongerVignette},
      {{65, 38}, strongerVignette}, {{64, 37}, fixedVignette}, {{64, 37}, cases[0].steps}, {{64, 37}, fixedVignette}};
  FilterChain reused(3);
  for (const auto& [size, steps] : sequence) {
    SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
    const auto image = randomImage(size.first, size.second, 25);
    FilterChain fresh(3);
    EXPECT_TRUE(samePixels(*filtered(reused, *image, steps), *filtered(fresh, *image, steps)));
  }
}

TEST(FilterChain, WritesEveryPixelWhateverTheStrides) {
  FilterChain chain(2);
  const FilterSteps steps = stepCases().front().steps;
  const auto tight = randomImage(29, 11, 23);
  const auto expected = filtered(chain, *tight, steps);
  auto wide = PixelBuffer::make(29, 11, 29 * 4 + 12);
  for (int y = 0; y < 11; ++y) std::memcpy(wide->mutableRow(y), tight->row(y), 29 * 4);
  auto out = PixelBuffer::make(29, 11, 29 * 4 + 4);
  ASSERT_TRUE(chain.run(*wide, *out, steps));
  EXPECT_TRUE(samePixels(*out, *expected));
}

TEST(FilterChain, RefusesAnOutputOfAnotherSize) {
  FilterChain chain(2);
  const auto in = randomImage(20, 10, 24);
  auto out = test::uniformImage(20, 11, 1, 2, 3);
  EXPECT_FALSE(chain.run(*in, *out, stepCases().front().steps));
  EXPECT_TRUE(samePixels(*out, *test::uniformImage(20, 11, 1, 2, 3)));
}

}  // namespace
}  // namespace cw::filters
