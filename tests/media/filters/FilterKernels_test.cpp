/*
 * Checks the row kernels of the filter chain on every instruction set the CPU offers. They unpack
 * BGRA rows into R, G and B planes in float or fixed point, pack them back with clamping and
 * rounding, blur vertically and horizontally, and blur-and-mix with an optional colour affine.
 * Some fused tail kernels also finish a column blur while making a row. Planes are padded to a
 * whole number of kRowLanes lanes, and each variant must give the same bits as a reference built
 * in the test or from the separate kernels.
 */
#include "platform/media/filters/FilterKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace cw::filters {
namespace {

// Runs `body` once on each instruction set this CPU has, then goes back to the best.
template <typename Body>
void onEveryTarget(Body body) {
  // filterTargets lists the sets this CPU has; each is forced in turn, and the active name is
  // checked before the body runs.
  const std::vector<std::int64_t> targets = filterTargets();
  ASSERT_FALSE(targets.empty());
  for (std::int64_t t : targets) {
    forceFilterTarget(t);
    SCOPED_TRACE(filterTargetName(t));
    ASSERT_EQ(activeFilterTargetName(), filterTargetName(t));
    body();
  }
  // Left forced, every later test in the binary would run on the last target only.
  forceFilterTarget(0);
}

TEST(FilterKernels, PackClampsRoundsHalfUpAndSendsNaNToZero) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // Value and byte pairs: -1, NaN, -0.0 and -inf give 0; 0.49 rounds down and 0.5 up to 1; 1.5
  // gives 2 and 254.5 gives 255; anything above 255, including +inf, clamps to 255.
  const std::vector<float> values = {-1, kNaN, -0.0f, 0.49f, 0.5f, 1.5f, 254.49f, 254.5f, 255, 255.5f, 1e30f, kInf, -kInf};
  const std::vector<int> bytes = {0, 0, 0, 0, 1, 2, 254, 255, 255, 255, 255, 255, 0};
  onEveryTarget([&] {
    for (int width : {1, 5, 13, 16, 17, 40}) {
      SCOPED_TRACE(width);
      // Rounds width up to a multiple of kRowLanes, (width + L - 1) / L * L, since the kernels
      // work in whole lanes.
      const std::size_t lanes = (width + kRowLanes - 1) / kRowLanes * kRowLanes;
      std::vector<float> r(lanes), g(lanes), b(lanes);
      for (int i = 0; i < width; ++i) {
        // Each channel reads the value table at a different shift, so across the wider widths
        // every value reaches every channel.
        r[i] = values[i % values.size()];
        g[i] = values[(i + 1) % values.size()];
        b[i] = values[(i + 2) % values.size()];
      }
      // Eight extra bytes of 0xAB past the 4 * width row catch any write beyond it.
      std::vector<std::uint8_t> out(4 * std::size_t(width) + 8, 0xAB);
      const float* planes[3] = {r.data(), g.data(), b.data()};
      // A null factor means no scaling; output bytes are B, G, R and then alpha 255.
      packRow(planes, nullptr, width, out.data());
      for (int i = 0; i < width; ++i) {
        EXPECT_EQ(out[4 * i + 2], bytes[i % bytes.size()]) << i;
        EXPECT_EQ(out[4 * i + 1], bytes[(i + 1) % bytes.size()]) << i;
        EXPECT_EQ(out[4 * i + 0], bytes[(i + 2) % bytes.size()]) << i;
        EXPECT_EQ(out[4 * i + 3], 255);
      }
      for (std::size_t i = 4 * std::size_t(width); i < out.size(); ++i) EXPECT_EQ(out[i], 0xAB) << "past the row";
    }
  });
}

TEST(FilterKernels, PackScalesByTheFactorFirst) {
  onEveryTarget([] {
    std::vector<float> r(kRowLanes, 200), g(kRowLanes, 100), b(kRowLanes, 10), f(kRowLanes, 0.5f);
    std::vector<std::uint8_t> out(4 * 3);
    const float* planes[3] = {r.data(), g.data(), b.data()};
    // Each channel is multiplied by its factor before rounding: 200, 100 and 10 become 100, 50 and
    // 5.
    packRow(planes, f.data(), 3, out.data());
    EXPECT_EQ(out[2], 100);
    EXPECT_EQ(out[1], 50);
    EXPECT_EQ(out[0], 5);
  });
}

TEST(FilterKernels, UnpackReadsOnlyTheRowAndRepeatsItsLastPixelInThePadding) {
  onEveryTarget([] {
    for (int width : {1, 5, 16, 17, 33}) {
      SCOPED_TRACE(width);
      // Exactly one row: a read past it is a sanitizer error.
      std::vector<std::uint8_t> row(4 * std::size_t(width));
      // i * 37 + 5 wraps within a byte, giving varied values across pixels and channels.
      for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>(i * 37 + 5);
      const std::size_t lanes = (width + kRowLanes - 1) / kRowLanes * kRowLanes;
      // Planes start at -1 so any lane the kernel leaves unwritten shows up.
      std::vector<float> r(lanes, -1), g(lanes, -1), b(lanes, -1);
      float* planes[3] = {r.data(), g.data(), b.data()};
      unpackRow(row.data(), width, planes);
      for (std::size_t i = 0; i < lanes; ++i) {
        // Lanes past the last pixel must repeat that pixel.
        const std::size_t px = std::min<std::size_t>(i, width - 1);
        EXPECT_EQ(b[i], row[4 * px]) << i;
        EXPECT_EQ(g[i], row[4 * px + 1]) << i;
        EXPECT_EQ(r[i], row[4 * px + 2]) << i;
      }
    }
  });
}

TEST(FilterKernels, FixedPackClampsAndRoundsHalfUp) {
  // Values in units times 2^kFixedShift, and the byte each packs to.
  constexpr int kUnit = 1 << kFixedShift;
  // Like the float table: kUnit / 2 - 1 rounds down and kUnit / 2 up to 1, the int16 limits clamp
  // to 0 and 255, and 100 * kUnit + 7 shows a small fraction rounding to 100.
  const std::vector<int> values = {-32768, -1, 0, kUnit / 2 - 1, kUnit / 2, 3 * kUnit / 2, 254 * kUnit + kUnit / 2 - 1,
                                   254 * kUnit + kUnit / 2, 255 * kUnit, 300 * kUnit, 32767, 100 * kUnit + 7};
  const std::vector<int> bytes = {0, 0, 0, 0, 1, 2, 254, 255, 255, 255, 255, 100};
  onEveryTarget([&] {
    for (int width : {1, 5, 13, 16, 17, 40}) {
      SCOPED_TRACE(width);
      const std::size_t lanes = (width + kRowLanes - 1) / kRowLanes * kRowLanes;
      std::vector<std::int16_t> r(lanes), g(lanes), b(lanes);
      for (int i = 0; i < width; ++i) {
        r[i] = static_cast<std::int16_t>(values[i % values.size()]);
        g[i] = static_cast<std::int16_t>(values[(i + 1) % values.size()]);
        // Blue takes the table at shift 5 rather than 2, so its values differ from red's and
        // green's in each pixel.
        b[i] = static_cast<std::int16_t>(values[(i + 5) % values.size()]);
      }
      std::vector<std::uint8_t> out(4 * std::size_t(width) + 8, 0xAB);
      const std::int16_t* planes[3] = {r.data(), g.data(), b.data()};
      packRowFixed(planes, nullptr, width, out.data());
      for (int i = 0; i < width; ++i) {
        EXPECT_EQ(out[4 * i + 2], bytes[i % bytes.size()]) << i;
        EXPECT_EQ(out[4 * i + 1], bytes[(i + 1) % bytes.size()]) << i;
        EXPECT_EQ(out[4 * i + 0], bytes[(i + 5) % bytes.size()]) << i;
        EXPECT_EQ(out[4 * i + 3], 255);
      }
      for (std::size_t i = 4 * std::size_t(width); i < out.size(); ++i) EXPECT_EQ(out[i], 0xAB) << "past the row";
    }
  });
}

TEST(FilterKernels, FixedUnpackReadsOnlyTheRowAndRepeatsItsLastPixelInThePadding) {
  onEveryTarget([] {
    for (int width : {1, 5, 16, 17, 33, 48}) {
      SCOPED_TRACE(width);
      // Exactly one row: a read past it is a sanitizer error.
      std::vector<std::uint8_t> row(4 * std::size_t(width));
      for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>(i * 37 + 5);
      const std::size_t lanes = (width + kRowLanes - 1) / kRowLanes * kRowLanes;
      std::vector<std::int16_t> r(lanes, -1), g(lanes, -1), b(lanes, -1);
      std::int16_t* planes[3] = {r.data(), g.data(), b.data()};
      unpackRowFixed(row.data(), width, planes);
      for (std::size_t i = 0; i < lanes; ++i) {
        const std::size_t px = std::min<std::size_t>(i, width - 1);
        // Fixed-point planes hold each byte shifted left by kFixedShift.
        EXPECT_EQ(b[i], row[4 * px] << kFixedShift) << i;
        EXPECT_EQ(g[i], row[4 * px + 1] << kFixedShift) << i;
        EXPECT_EQ(r[i], row[4 * px + 2] << kFixedShift) << i;
      }
    }
  });
}

// The row passes that finish a column blur give the bits of the separate kernels, for each
// radius they finish, with and without the colour affine.
TEST(FilterKernels, ColumnTailsGiveTheColumnBlursBits) {
  onEveryTarget([] {
    // Each radius runs twice: once with a plain unpack and once with the affine.
    constexpr int kWidth = 45;
    const std::size_t n = (kWidth + kRowLanes - 1) / kRowLanes * kRowLanes;
    // Rows of three planes one stride apart, as the chain's rings hold them; room for a row
    // blur's edges.
    constexpr std::size_t kEdge = 32;
    const std::size_t stride = kEdge + n + kEdge;
    const auto planeRows = [&](int count) { return std::vector<std::int16_t>(std::size_t(count) * 3 * stride); };
    // Plane c of row k starts at (3k + c) * stride + kEdge, leaving kEdge slots on both sides for
    // the blur's reach past the row.
    const auto at = [&](std::vector<std::int16_t>& rows, int row, int c) {
      return rows.data() + (std::size_t(row) * 3 + std::size_t(c)) * stride + kEdge;
    };
    FixedAffine affine;
    // Mixed-sign coefficients and offsets, so the affine path cannot pass by matching the plain
    // one.
    const std::int16_t matrix[9] = {20000, -3000, 1000, 2500, 17000, -900, -1200, 4000, 19000};
    for (int i = 0; i < 9; ++i) affine.matrix[i] = matrix[i];
    affine.offset[0] = 150;
    affine.offset[1] = -90;
    affine.shift = 1;
    // Centre weight first, then one per distance, as the blur kernels read them; radius r uses
    // weights[0] to weights[r].
    const std::int16_t weights[4] = {13000, 7000, 2200, 500};
    std::vector<std::uint8_t> bgra(4 * kWidth);
    for (int r = 1; r <= kMaxTailRadius; ++r) {
      const FixedAffine* const affines[] = {nullptr, &affine};
      for (const FixedAffine* a : affines) {
        SCOPED_TRACE("radius " + std::to_string(r) + (a ? " with the affine" : ""));
        // Older rows of varied values; the newest row unpacked from bytes.
        std::vector<std::int16_t> rows = planeRows(2 * r + 1);
        for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::int16_t>((i * 7919) % 9000);
        for (std::size_t i = 0; i < bgra.size(); ++i) bgra[i] = static_cast<std::uint8_t>(i * 53 + r);
        std::vector<const std::int16_t*> older(2 * r);
        for (int k = 0; k < 2 * r; ++k) older[k] = at(rows, k, 0);
        std::vector<std::int16_t> fused = planeRows(1);
        // One call unpacks bgra into row 2r and writes the column blur of the older rows plus that
        // new row into fused. The braces give the older rows, weights, radius, output and the
        // stride between planes.
        unpackRowTailFixed(bgra.data(), kWidth, a, at(rows, 2 * r, 0),
                           {older.data(), weights, r, at(fused, 0, 0), std::ptrdiff_t(stride)});
        // The reference is the same row unpacked on its own, through the same affine or plain
        // path.
        std::vector<std::int16_t> newest = planeRows(1);
        std::int16_t* newestPlanes[3] = {at(newest, 0, 0), at(newest, 0, 1), at(newest, 0, 2)};
        if (a) {
          unpackRowAffineFixed(bgra.data(), kWidth, *a, newestPlanes);
        } else {
          unpackRowFixed(bgra.data(), kWidth, newestPlanes);
        }
        for (int c = 0; c < 3; ++c) {
          std::vector<const std::int16_t*> window(2 * r + 1);
          for (int k = 0; k <= 2 * r; ++k) window[k] = at(rows, k, c);
          std::vector<std::int16_t> column(n);
          // A separate verticalBlurFixed over the whole window must match fused bit for bit, and
          // row 2r must match the separate unpack.
          verticalBlurFixed(window.data(), weights, r, column.data(), n);
          for (std::size_t i = 0; i < n; ++i) {
            ASSERT_EQ(at(rows, 2 * r, c)[i], newestPlanes[c][i]) << c << " " << i;
            ASSERT_EQ(at(fused, 0, c)[i], column[i]) << c << " " << i;
          }
        }
        // The blur-and-mix tail takes no affine, so running it again with one would test nothing
        // new.
        if (a) continue;
        // The row blur and mix making the newest row of the column window.
        std::vector<std::int16_t> blurred = planeRows(1);
        std::vector<std::int16_t> centres = planeRows(1);
        for (std::size_t i = 0; i < blurred.size(); ++i) {
          blurred[i] = static_cast<std::int16_t>((i * 104729) % 7000);
          centres[i] = static_cast<std::int16_t>((i * 31) % 8000);
        }
        const std::int16_t* in[3] = {at(blurred, 0, 0), at(blurred, 0, 1), at(blurred, 0, 2)};
        const std::int16_t* centre[3] = {at(centres, 0, 0), at(centres, 0, 1), at(centres, 0, 2)};
        std::int16_t* made[3] = {at(rows, 2 * r, 0), at(rows, 2 * r, 1), at(rows, 2 * r, 2)};
        // A row blur of radius 2 and a mix with keep 9000 write the window's newest row. The
        // column tail of radius r runs in the same call, and both outputs are checked against
        // separate kernels.
        horizontalBlurMixTailFixed(in, weights, 2, centre, 9000, made, n,
                                   {older.data(), weights, r, at(fused, 0, 0), std::ptrdiff_t(stride)});
        std::vector<std::int16_t> mixed = planeRows(1);
        std::int16_t* mixedPlanes[3] = {at(mixed, 0, 0), at(mixed, 0, 1), at(mixed, 0, 2)};
        horizontalBlurMixFixed(in, weights, 2, centre, 9000, mixedPlanes, n);
        for (int c = 0; c < 3; ++c) {
          std::vector<const std::int16_t*> window(2 * r + 1);
          for (int k = 0; k <= 2 * r; ++k) window[k] = at(rows, k, c);
          std::vector<std::int16_t> column(n);
          verticalBlurFixed(window.data(), weights, r, column.data(), n);
          for (std::size_t i = 0; i < n; ++i) {
            ASSERT_EQ(made[c][i], mixedPlanes[c][i]) << c << " " << i;
            ASSERT_EQ(at(fused, 0, c)[i], column[i]) << c << " " << i;
          }
        }
      }
    }
  });
}

TEST(FilterKernels, TheBlursAddTheMirroredTapsInPairs) {
  onEveryTarget([] {
    const std::size_t n = 2 * kRowLanes;
    std::vector<std::vector<float>> rows(5, std::vector<float>(n));
    // rows[k][i] = 10k + i are small integers, which float holds exactly.
    for (std::size_t k = 0; k < 5; ++k)
      for (std::size_t i = 0; i < n; ++i) rows[k][i] = float(k * 10 + i);
    const float* ptrs[5] = {rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data(), rows[4].data()};
    const float w[3] = {0.5f, 0.25f, 0.125f};
    std::vector<float> column(n);
    // Exact equality holds only if the kernel adds the two mirrored taps before weighting, the
    // same order as the expected expression.
    verticalBlur(ptrs, w, 2, column.data(), n);
    for (std::size_t i = 0; i < n; ++i)
      EXPECT_EQ(column[i], 0.5f * rows[2][i] + 0.25f * (rows[1][i] + rows[3][i]) + 0.125f * (rows[0][i] + rows[4][i]));

    // Three planes, the second mixed in with keep -0.5, then an affine that swaps R and B and
    // adds 1 to G.
    std::vector<std::vector<float>> padded(3, std::vector<float>(n + 4));
    std::vector<std::vector<float>> centres(3, std::vector<float>(n));
    std::vector<std::vector<float>> mixed(3, std::vector<float>(n));
    for (int c = 0; c < 3; ++c) {
      for (std::size_t i = 0; i < n + 4; ++i) padded[c][i] = float((i * i + c) % 7);
      for (std::size_t i = 0; i < n; ++i) centres[c][i] = float(c + i % 3);
    }
    // Each padded plane has n + 4 slots, and starting 2 in gives the radius-2 blur two taps on
    // each side of every lane.
    const float* in[3] = {padded[0].data() + 2, padded[1].data() + 2, padded[2].data() + 2};
    const float* centre[3] = {centres[0].data(), centres[1].data(), centres[2].data()};
    float* out[3] = {mixed[0].data(), mixed[1].data(), mixed[2].data()};
    const auto expected = [&](int c, std::size_t i) {
      const float* p = in[c] + i;
      return 0.5f * p[0] + 0.25f * (p[-1] + p[1]) + 0.125f * (p[-2] + p[2]) + -0.5f * centre[c][i];
    };
    horizontalBlurMix(in, w, 2, centre, -0.5f, nullptr, nullptr, out, n);
    for (int c = 0; c < 3; ++c)
      for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(mixed[c][i], expected(c, i));
    // Row 0 takes B, row 1 keeps G and row 2 takes R, and the offset adds 1 to G only, matching
    // the three expectations below.
    const float swap[9] = {0, 0, 1, 0, 1, 0, 1, 0, 0};
    const float offset[3] = {0, 1, 0};
    horizontalBlurMix(in, w, 2, centre, -0.5f, swap, offset, out, n);
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_EQ(mixed[0][i], expected(2, i));
      EXPECT_EQ(mixed[1][i], expected(1, i) + 1);
      EXPECT_EQ(mixed[2][i], expected(0, i));
    }
    // Packed, the same values clamped and rounded.
    std::vector<std::uint8_t> packed(4 * 5), direct(4 * 5);
    // Packs the first 5 pixels directly, with a null factor.
    horizontalBlurMixPack(in, w, 2, centre, -0.5f, nullptr, 5, packed.data());
    // Recomputes the plain mix, since the swapped call left its results in mixed.
    horizontalBlurMix(in, w, 2, centre, -0.5f, nullptr, nullptr, out, n);
    const float* mixedPlanes[3] = {mixed[0].data(), mixed[1].data(), mixed[2].data()};
    packRow(mixedPlanes, nullptr, 5, direct.data());
    EXPECT_EQ(packed, direct);
  });
}

}  // namespace
}  // namespace cw::filters
