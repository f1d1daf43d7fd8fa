// FilterKernels: the row kernels of the enhancement filter chain, built for several instruction
// sets (Highway) and picked at run time for the CPU at hand. Planar float rows hold one colour
// channel in 0-255 units (the 0-1 values times 255: every step is linear but for its offsets,
// which FilterChain scales); `planes` arguments are three such rows, R, G and B.
//
// Every kernel does the same IEEE operations in the same order on every instruction set (no
// fused multiply-add, no approximate reciprocals), so results are the same bits on each.
//
// Rows: `n` is a multiple of kRowLanes, and every row has n floats to read or write (a row
// blur's input r more on each side). Any thread; nothing blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cw::filters {

// Floats a row is padded to: the widest vector's lanes.
inline constexpr std::size_t kRowLanes = 16;

// BGRA pixels to three planes. Writes roundUp(width, kRowLanes) floats to each; those past
// `width` repeat the last pixel.
void unpackRow(const std::uint8_t* bgra, int width, float* const* planes);

// out = w[0] rows[r] + sum over k = 1...r of w[k] (rows[r - k] + rows[r + k]).
void verticalBlur(const float* const* rows, const float* w, int r, float* out, std::size_t n);

// For each plane c: out[c][i] = w[0] in[c][i] + sum over k = 1...r of w[k] (in[c][i - k] +
// in[c][i + k]) + keep centre[c][i]. Then, when `matrix` is given, the colour affine over the
// three: matrix row-major, offset per channel.
void horizontalBlurMix(const float* const* in, const float* w, int r, const float* const* centre, float keep,
                       const float* matrix, const float* offset, float* const* out, std::size_t n);

// The same blur and mix, packed as packRow does into `width` pixels.
void horizontalBlurMixPack(const float* const* in, const float* w, int r, const float* const* centre, float keep,
                           const float* factor, int width, std::uint8_t* bgra);

// In place: (r, g, b) = matrix x (r, g, b) + offset.
void colorAffine(float* const* planes, const float* matrix, const float* offset, std::size_t n);

// factor[i] = 1 - amount smoothstep(0.25, 1, sqrt(dx2[i] + dy2) x invHalfDiagonal).
void vignetteRow(const float* dx2, float dy2, float invHalfDiagonal, float amount, float* factor, std::size_t n);

// Three planes (each times factor[i] when `factor` is given) to `width` BGRA pixels: clamped to
// 0-255, rounded half up, alpha 255. A NaN becomes 0. Writes nothing past the row.
void packRow(const float* const* planes, const float* factor, int width, std::uint8_t* bgra);

// ---- Fixed point: the same steps on rows of int16 lanes holding 0-255 units times 2^kFixedShift
// (so -1024 to 1024 units), weights and factors in Q15 (x 2^15, below 1). Each product rounds
// half up; sums saturate. Integer operations give the same bits on every instruction set.
inline constexpr int kFixedShift = 5;

// A colour affine in fixed point: matrix entries in Q15 divided by 2^shift (|entry| < 2^shift),
// offsets in units times 2^kFixedShift.
struct FixedAffine {
  std::int16_t matrix[9] = {32767 / 2, 0, 0, 0, 32767 / 2, 0, 0, 0, 32767 / 2};
  std::int16_t offset[3] = {};
  int shift = 1;
};

void unpackRowFixed(const std::uint8_t* bgra, int width, std::int16_t* const* planes);
// unpackRowFixed, then the colour affine; its matrix's products round once, with no shift after.
void unpackRowAffineFixed(const std::uint8_t* bgra, int width, const FixedAffine& affine, std::int16_t* const* planes);
void verticalBlurFixed(const std::int16_t* const* rows, const std::int16_t* w, int r, std::int16_t* out,
                       std::size_t n);
// out[c] = blur(in[c]) (weights already times the mix amount) + keep centre[c].
void horizontalBlurMixFixed(const std::int16_t* const* in, const std::int16_t* w, int r,
                            const std::int16_t* const* centre, std::int16_t keep, std::int16_t* const* out,
                            std::size_t n);

// A column blur finished by the kernel that makes its newest row, while that row is in
// registers: `rows` holds the 2r rows before it and `out` the result, both of the R plane; G's
// and B's follow each at planeStride and twice that (as the new row's planes must). The same
// bits verticalBlurFixed gives. r is at most kMaxTailRadius.
inline constexpr int kMaxTailRadius = 3;
struct FixedColumnTail {
  const std::int16_t* const* rows = nullptr;
  const std::int16_t* w = nullptr;
  int r = 0;
  std::int16_t* out = nullptr;
  std::ptrdiff_t planeStride = 0;
};
// horizontalBlurMixFixed, and the column blur whose newest row is `out`.
void horizontalBlurMixTailFixed(const std::int16_t* const* in, const std::int16_t* w, int r,
                                const std::int16_t* const* centre, std::int16_t keep, std::int16_t* const* out,
                                std::size_t n, const FixedColumnTail& tail);
// unpackRowAffineFixed (unpackRowFixed when `affine` is null) into `plane` (R; G and B at the
// tail's planeStride), and the column blur whose newest row that is.
void unpackRowTailFixed(const std::uint8_t* bgra, int width, const FixedAffine* affine, std::int16_t* plane,
                        const FixedColumnTail& tail);
// c + amount (c - blur(c)) with amount = `amount` / 2^15 x 2^amountShift (a shift of 0 or 1), times factor[i] (Q15)
// when given, packed as packRow does.
void unsharpPackFixed(const std::int16_t* const* in, const std::int16_t* w, int r, const std::int16_t* const* centre,
                      std::int16_t amount, int amountShift, const std::int16_t* factor, int width,
                      std::uint8_t* bgra);
void packRowFixed(const std::int16_t* const* planes, const std::int16_t* factor, int width, std::uint8_t* bgra);
// vignetteRow's factors in Q15 (amount within 0-1).
void vignetteRowFixed(const float* dx2, float dy2, float invHalfDiagonal, float amount, std::int16_t* factor,
                      std::size_t n);

// The instruction sets compiled in that this CPU runs, best first, as Highway target bits.
[[nodiscard]] std::vector<std::int64_t> filterTargets();
[[nodiscard]] std::string filterTargetName(std::int64_t target);
// The name of the instruction set the kernels run on now.
[[nodiscard]] std::string activeFilterTargetName();
// Tests and benchmarks: the kernels run on `target` from now on (0: the best again). Process
// wide; never while a chain runs.
void forceFilterTarget(std::int64_t target);

}  // namespace cw::filters
