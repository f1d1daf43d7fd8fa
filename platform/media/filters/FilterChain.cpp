#include "platform/media/filters/FilterChain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/media/detail/StreamedStores.h"
#include "platform/media/filters/FilterKernels.h"
#include "platform/media/filters/GaussianKernel.h"
#include "platform/media/filters/StripThreadPool.h"

namespace cw::filters {

namespace {

// Floats before and after each row: room for the widest blur's edge copies, and a whole number
// of vectors so a row's first float stays aligned.
constexpr std::size_t kEdge = 32;
static_assert(kEdge >= kMaxBlurRadius && kEdge % kRowLanes == 0);
// Strips per thread: enough that a thread the system holds back costs little.
constexpr int kStripsPerThread = 6;
constexpr int kMinStripRows = 16;

struct FreeFloats {
  void operator()(float* p) const { std::free(p); }
};
using Floats = std::unique_ptr<float[], FreeFloats>;

Floats zeroedFloats(std::size_t n) {
  const std::size_t bytes = (n * sizeof(float) + 63) / 64 * 64;
  auto* p = static_cast<float*>(std::aligned_alloc(64, bytes));
  if (p) std::memset(p, 0, bytes);
  return Floats(p);
}

// One blur pass's weights: the plain ones for the columns, the mixed-in ones for the rows.
struct Blur {
  int radius = 0;
  std::vector<float> vertical;
  std::vector<float> horizontal;
  float keep = 0;
};

// The Gaussian's weights without the outer taps that move no pixel by 1/8 of a unit (weight x
// 255 below 1/8), scaled back to sum 1. Rounding the radius up leaves such taps at small
// deviations: at sigma 0.8 the outer pair of seven weighs 0.11 of a unit at most, at 0.5 the
// outer pair of five 0.07, and each costs a load and two operations a vector.
std::vector<double> blurWeights(double sigma) {
  constexpr double kLeast = 0.125 / 255;
  std::vector<double> w = gaussianHalfWeights(sigma);
  while (w.size() > 2 && w.back() < kLeast) w.pop_back();
  double sum = w[0];
  for (std::size_t k = 1; k < w.size(); ++k) sum += 2 * w[k];
  for (double& x : w) x /= sum;
  return w;
}

Blur makeBlur(double sigma, double amount, double keep) {
  const std::vector<double> w = blurWeights(sigma);
  Blur b;
  b.radius = static_cast<int>(w.size()) - 1;
  for (double x : w) {
    b.vertical.push_back(static_cast<float>(x));
    b.horizontal.push_back(static_cast<float>(amount * x));
  }
  b.keep = static_cast<float>(keep);
  return b;
}

// What a frame's strips share, read only while they run.
struct Frame {
  const PixelBuffer* in = nullptr;
  PixelBuffer* out = nullptr;
  int width = 0;
  int height = 0;
  std::size_t lanes = 0;      // width rounded up to kRowLanes
  std::size_t rowFloats = 0;  // kEdge + lanes + kEdge
  int stripRows = 0;

  bool smoothing = false;
  Blur smooth;
  bool color = false;
  std::array<float, 9> matrix{};
  std::array<float, 3> offset{};  // in 0-255 units
  bool sharpening = false;
  Blur sharp;
  bool vignette = false;
  float vignetteAmount = 0;
  float invHalfDiagonal = 0;
  std::vector<float> dx2;  // squared distance of each column's centre to the image centre
  // The vignette's factor rows (lanes each), in the chain's number format, made once for a size
  // and amount: each square root would otherwise come back every frame. Row y and row
  // height - 1 - y are the same, so only the upper half is kept.
  std::vector<float> vignetteRows;
  std::vector<std::int16_t> vignetteRowsFixed;
  std::array<float, 4> vignetteRowsFor{};  // width, height, amount, fixed

  // The same steps in fixed point, when every value they make stays within its range.
  bool fixed = false;
  std::vector<std::int16_t> smoothVertical, smoothHorizontal, sharpWeights;
  std::int16_t smoothKeep = 0;
  FixedAffine affine;
  std::int16_t sharpAmount = 0;
  int sharpShift = 0;
};

std::int16_t toQ15(double x) { return static_cast<std::int16_t>(std::clamp(std::lround(x * 32768.0), -32767L, 32767L)); }

std::vector<std::int16_t> toQ15(const std::vector<float>& w) {
  std::vector<std::int16_t> out;
  for (float x : w) out.push_back(toQ15(x));
  return out;
}

// The smallest shift that brings |x| below 1, up to `most`; -1 when none does.
int shiftBelowOne(double x, int most) {
  for (int s = 0; s <= most; ++s)
    if (std::abs(x) < double(1 << s) * 32767.0 / 32768.0) return s;
  return -1;
}

// Fixed point holds -1024 to 1024 units and sums pairs of values: every value must stay within
// +-511 units, which holds when the colour affine maps 0-255 there (its partial sums too) and
// the mix amounts are fractions. Other settings run in floating point, and so do chains without
// a blur: per pixel, floating point costs little and rounds each pixel as exactly as it can.
bool fitFixedPoint(Frame& f, const FilterSteps& steps) {
  constexpr double kLimit = 511;
  if (!f.smoothing && !f.sharpening) return false;
  if (f.smoothing && !(steps.smoothing->amount > 0 && steps.smoothing->amount <= 1)) return false;
  if (f.sharpening && !(steps.sharpening->amount > 0 && steps.sharpening->amount < 2)) return false;
  if (f.vignette && !(steps.vignette->amount >= 0 && steps.vignette->amount <= 1)) return false;
  if (f.color) {
    const auto& c = *steps.color;
    double largest = 0;
    for (double m : c.matrix) largest = std::max(largest, std::abs(m));
    const int shift = shiftBelowOne(largest, 2);
    if (shift < 0) return false;
    for (int k = 0; k < 3; ++k) {
      double lo = 0, hi = 0;
      for (int j = 0; j < 3; ++j) {
        const double m = c.matrix[3 * k + j] * 255;
        lo += std::min(m, 0.0);
        hi += std::max(m, 0.0);
        if (lo < -kLimit || hi > kLimit) return false;
      }
      const double o = 255.0 * c.offset[k];
      if (!(lo + o >= -kLimit && hi + o <= kLimit)) return false;
    }
    for (int i = 0; i < 9; ++i) f.affine.matrix[i] = toQ15(c.matrix[i] / double(1 << shift));
    for (int i = 0; i < 3; ++i)
      f.affine.offset[i] = static_cast<std::int16_t>(std::lround(255.0 * c.offset[i] * (1 << kFixedShift)));
    f.affine.shift = shift;
  }
  if (f.smoothing) {
    f.smoothVertical = toQ15(f.smooth.vertical);
    f.smoothHorizontal = toQ15(f.smooth.horizontal);
    f.smoothKeep = toQ15(f.smooth.keep);
  }
  if (f.sharpening) {
    f.sharpWeights = toQ15(f.sharp.vertical);
    f.sharpShift = shiftBelowOne(steps.sharpening->amount, 1);
    f.sharpAmount = toQ15(steps.sharpening->amount / double(1 << f.sharpShift));
  }
  return true;
}

void fillVignetteRows(Frame& f, StripThreadPool& pool) {
  const std::array<float, 4> key{float(f.width), float(f.height), f.vignetteAmount, f.fixed ? 1.0f : 0.0f};
  if (key == f.vignetteRowsFor) return;
  const int rows = (f.height + 1) / 2;
  const std::size_t size = static_cast<std::size_t>(rows) * f.lanes;
  if (f.fixed) {
    f.vignetteRowsFixed.assign(size, 0);
    f.vignetteRows.clear();
  } else {
    f.vignetteRows.assign(size, 0);
    f.vignetteRowsFixed.clear();
  }
  const int parts = std::min(rows, pool.threadCount() * kStripsPerThread);
  pool.run(parts, [&f, rows, parts](int part, int) {
    for (int y = part * rows / parts; y < (part + 1) * rows / parts; ++y) {
      const double dy = y + 0.5 - f.height / 2.0;
      const auto dy2 = static_cast<float>(dy * dy);
      const std::size_t at = static_cast<std::size_t>(y) * f.lanes;
      if (f.fixed) {
        vignetteRowFixed(f.dx2.data(), dy2, f.invHalfDiagonal, f.vignetteAmount, f.vignetteRowsFixed.data() + at, f.lanes);
      } else {
        vignetteRow(f.dx2.data(), dy2, f.invHalfDiagonal, f.vignetteAmount, f.vignetteRows.data() + at, f.lanes);
      }
    }
  });
  f.vignetteRowsFor = key;
}

// The vignette row of output row y.
std::size_t vignetteRowAt(const Frame& f, int y) {
  return static_cast<std::size_t>(std::min(y, f.height - 1 - y)) * f.lanes;
}

// One worker's rows: rings of unpacked rows (for the smoothing blur) and of colour-corrected
// rows (for the unsharp blur) and a row for the column blur's result.
struct Scratch {
  std::size_t rowFloats = 0;
  int xSlots = 0;
  int zSlots = 0;
  Floats x, z, between;  // in fixed point, int16 rows of rowFloats lanes

  [[nodiscard]] std::int16_t* plane16(const Floats& rows, int slot, int c) const {
    return reinterpret_cast<std::int16_t*>(rows.get()) + (static_cast<std::size_t>(slot) * 3 + static_cast<std::size_t>(c)) * rowFloats + kEdge;
  }
  [[nodiscard]] std::array<std::int16_t*, 3> planes16(const Floats& rows, int slot) const {
    return {plane16(rows, slot, 0), plane16(rows, slot, 1), plane16(rows, slot, 2)};
  }

  bool fit(std::size_t floats, int xs, int zs) {
    if (floats == rowFloats && xs <= xSlots && zs <= zSlots && between) return true;
    rowFloats = floats;
    xSlots = std::max(xs, 1);
    zSlots = std::max(zs, 1);
    x = zeroedFloats(static_cast<std::size_t>(xSlots) * 3 * floats);
    z = zeroedFloats(static_cast<std::size_t>(zSlots) * 3 * floats);
    between = zeroedFloats(6 * floats);  // two slots: the smoothing's and the sharpening's
    if (x && z && between) return true;
    rowFloats = 0;
    between.reset();
    return false;
  }
  [[nodiscard]] float* plane(const Floats& rows, int slot, int c) const {
    return rows.get() + (static_cast<std::size_t>(slot) * 3 + static_cast<std::size_t>(c)) * rowFloats + kEdge;
  }
  [[nodiscard]] std::array<float*, 3> planes(const Floats& rows, int slot) const {
    return {plane(rows, slot, 0), plane(rows, slot, 1), plane(rows, slot, 2)};
  }
};

// The edge pixels copied outwards, so the row blur needs no bounds of its own.
void replicateEdges(float* row, int width, int r) {
  for (int k = 1; k <= r; ++k) {
    row[-k] = row[0];
    row[width - 1 + k] = row[width - 1];
  }
}

// Runs one strip of rows: each output row needs the colour-corrected rows within the unsharp
// radius, each of those the unpacked rows within the smoothing radius; both are made once, in
// order, into rings.
class StripRunner {
 public:
  StripRunner(const Frame& f, Scratch& s) : f_(f), s_(s) {}

  void run(int strip) {
    const int y0 = strip * f_.stripRows;
    const int y1 = std::min(f_.height, y0 + f_.stripRows);
    const int r1 = f_.smoothing ? f_.smooth.radius : 0;
    const int r2 = f_.sharpening ? f_.sharp.radius : 0;
    zNext_ = std::max(0, y0 - r2);
    xNext_ = std::max(0, zNext_ - r1);
    for (int y = y0; y < y1; ++y) {
      const int need = std::min(f_.height - 1, y + r2);
      while (zNext_ <= need) produceZ(zNext_++);
      output(y);
    }
  }

 private:
  [[nodiscard]] int clampRow(int y) const { return std::clamp(y, 0, f_.height - 1); }

  // The column blur of the rows around `centre` in `ring`, edges copied out; the three planes
  // of the centre row come back in `centrePlanes`.
  std::array<const float*, 3> blurColumns(const Blur& b, const Floats& ring, int slots, int centre) {
    std::array<const float*, 2 * kMaxBlurRadius + 1> rows{};
    std::array<const float*, 3> between{};
    for (int c = 0; c < 3; ++c) {
      for (int k = 0; k <= 2 * b.radius; ++k) rows[k] = s_.plane(ring, clampRow(centre - b.radius + k) % slots, c);
      float* out = s_.plane(s_.between, 0, c);
      verticalBlur(rows.data(), b.vertical.data(), b.radius, out, f_.lanes);
      replicateEdges(out, f_.width, b.radius);
      between[c] = out;
    }
    return between;
  }

  void produceZ(int j) {
    const std::array<float*, 3> z = s_.planes(s_.z, j % s_.zSlots);
    if (!f_.smoothing) {
      unpackRow(f_.in->row(j), f_.width, z.data());
      if (f_.color) colorAffine(z.data(), f_.matrix.data(), f_.offset.data(), f_.lanes);
      return;
    }
    const int need = std::min(f_.height - 1, j + f_.smooth.radius);
    for (; xNext_ <= need; ++xNext_) unpackRow(f_.in->row(xNext_), f_.width, s_.planes(s_.x, xNext_ % s_.xSlots).data());
    const std::array<const float*, 3> between = blurColumns(f_.smooth, s_.x, s_.xSlots, j);
    const std::array<float*, 3> x = s_.planes(s_.x, j % s_.xSlots);
    const std::array<const float*, 3> centre{x[0], x[1], x[2]};
    horizontalBlurMix(between.data(), f_.smooth.horizontal.data(), f_.smooth.radius, centre.data(), f_.smooth.keep,
                      f_.color ? f_.matrix.data() : nullptr, f_.offset.data(), z.data(), f_.lanes);
  }

  void output(int y) {
    const float* factor = nullptr;
    if (f_.vignette) factor = f_.vignetteRows.data() + vignetteRowAt(f_, y);
    const std::array<float*, 3> z = s_.planes(s_.z, y % s_.zSlots);
    const std::array<const float*, 3> centre{z[0], z[1], z[2]};
    std::uint8_t* out = f_.out->mutableRow(y);
    if (!f_.sharpening) {
      packRow(centre.data(), factor, f_.width, out);
      return;
    }
    const std::array<const float*, 3> between = blurColumns(f_.sharp, s_.z, s_.zSlots, y);
    horizontalBlurMixPack(between.data(), f_.sharp.horizontal.data(), f_.sharp.radius, centre.data(), f_.sharp.keep,
                          factor, f_.width, out);
  }

  const Frame& f_;
  Scratch& s_;
  int zNext_ = 0;
  int xNext_ = 0;
};

template <typename T>
void replicateEdgesOf(T* row, int width, int r) {
  for (int k = 1; k <= r; ++k) {
    row[-k] = row[0];
    row[width - 1 + k] = row[width - 1];
  }
}

// StripRunner's order of work on fixed-point rows.
class FixedStripRunner {
 public:
  FixedStripRunner(const Frame& f, Scratch& s) : f_(f), s_(s) {}

  void run(int strip) {
    y0_ = strip * f_.stripRows;
    y1_ = std::min(f_.height, y0_ + f_.stripRows);
    const int r1 = f_.smoothing ? f_.smooth.radius : 0;
    const int r2 = f_.sharpening ? f_.sharp.radius : 0;
    zNext_ = std::max(0, y0_ - r2);
    xNext_ = std::max(0, zNext_ - r1);
    for (int y = y0_; y < y1_; ++y) {
      const int need = std::min(f_.height - 1, y + r2);
      while (zNext_ <= need) produceZ(zNext_++);
      output(y);
    }
  }

 private:
  [[nodiscard]] int clampRow(int y) const { return std::clamp(y, 0, f_.height - 1); }
  // The distance of a slot's planes, the same in every ring.
  [[nodiscard]] std::ptrdiff_t planeStride() const { return static_cast<std::ptrdiff_t>(s_.rowFloats); }

  std::array<const std::int16_t*, 3> blurColumns(const std::vector<std::int16_t>& w, int radius, const Floats& ring,
                                                 int slots, int centre, int outSlot) {
    std::array<const std::int16_t*, 2 * kMaxBlurRadius + 1> rows;  // the first 2 radius + 1 set below
    std::array<const std::int16_t*, 3> between{};
    // A plane's rows follow the slot's first plane at a fixed distance; the slots (a division
    // each) once for the three.
    for (int k = 0; k <= 2 * radius; ++k) rows[k] = s_.plane16(ring, clampRow(centre - radius + k) % slots, 0);
    for (int c = 0; c < 3; ++c) {
      if (c > 0)
        for (int k = 0; k <= 2 * radius; ++k) rows[k] += s_.rowFloats;
      std::int16_t* out = s_.plane16(s_.between, outSlot, c);
      verticalBlurFixed(rows.data(), w.data(), radius, out, f_.lanes);
      replicateEdgesOf(out, f_.width, radius);
      between[c] = out;
    }
    return between;
  }

  // The colour affine comes first here, on the unpacked rows: it commutes with the blur and
  // mix (their weights sum to 1), and on camera bytes its products round once, unshifted.
  void unpack(int row, const std::array<std::int16_t*, 3>& planes) {
    if (f_.color) {
      unpackRowAffineFixed(f_.in->row(row), f_.width, f_.affine, planes.data());
    } else {
      unpackRowFixed(f_.in->row(row), f_.width, planes.data());
    }
  }

  void produceZ(int j) {
    const std::array<std::int16_t*, 3> z = s_.planes16(s_.z, j % s_.zSlots);
    if (!f_.smoothing) {
      unpack(j, z);
      return;
    }
    const int r1 = f_.smooth.radius;
    const int need = std::min(f_.height - 1, j + r1);
    // Row j + r1 completes row j's column window: unpacked last, it makes that column blur too.
    const bool tail = r1 <= kMaxTailRadius && need == j + r1 && xNext_ <= need;
    for (; xNext_ < need + (tail ? 0 : 1); ++xNext_) unpack(xNext_, s_.planes16(s_.x, xNext_ % s_.xSlots));
    std::array<const std::int16_t*, 3> between{};
    if (tail) {
      std::array<const std::int16_t*, 2 * kMaxTailRadius> rows{};
      for (int k = 0; k < 2 * r1; ++k) rows[k] = s_.plane16(s_.x, clampRow(j - r1 + k) % s_.xSlots, 0);
      const std::array<std::int16_t*, 3> out = s_.planes16(s_.between, 0);
      unpackRowTailFixed(f_.in->row(xNext_), f_.width, f_.color ? &f_.affine : nullptr,
                         s_.plane16(s_.x, xNext_ % s_.xSlots, 0),
                         {rows.data(), f_.smoothVertical.data(), r1, out[0], planeStride()});
      ++xNext_;
      for (std::int16_t* plane : out) replicateEdgesOf(plane, f_.width, r1);
      between = {out[0], out[1], out[2]};
    } else {
      between = blurColumns(f_.smoothVertical, r1, s_.x, s_.xSlots, j, 0);
    }
    const std::array<std::int16_t*, 3> x = s_.planes16(s_.x, j % s_.xSlots);
    const std::array<const std::int16_t*, 3> centre{x[0], x[1], x[2]};
    // Row j completes the sharpening's column window of row j - r2: when that row is one of
    // the strip's, its column blur is made with row j, while row j is in registers.
    const int r2 = f_.sharpening ? f_.sharp.radius : 0;
    const int y = j - r2;
    if (r2 > 0 && r2 <= kMaxTailRadius && y >= y0_ && y < y1_) {
      std::array<const std::int16_t*, 2 * kMaxTailRadius> rows{};
      for (int k = 0; k < 2 * r2; ++k) rows[k] = s_.plane16(s_.z, clampRow(y - r2 + k) % s_.zSlots, 0);
      const std::array<std::int16_t*, 3> out = s_.planes16(s_.between, 1);
      horizontalBlurMixTailFixed(between.data(), f_.smoothHorizontal.data(), f_.smooth.radius, centre.data(),
                                 f_.smoothKeep, z.data(), f_.lanes,
                                 {rows.data(), f_.sharpWeights.data(), r2, out[0], planeStride()});
      for (std::int16_t* plane : out) replicateEdgesOf(plane, f_.width, r2);
      tailRow_ = y;
      return;
    }
    horizontalBlurMixFixed(between.data(), f_.smoothHorizontal.data(), f_.smooth.radius, centre.data(), f_.smoothKeep,
                           z.data(), f_.lanes);
  }

  void output(int y) {
    const std::int16_t* factor = nullptr;
    if (f_.vignette) factor = f_.vignetteRowsFixed.data() + vignetteRowAt(f_, y);
    const std::array<std::int16_t*, 3> z = s_.planes16(s_.z, y % s_.zSlots);
    const std::array<const std::int16_t*, 3> centre{z[0], z[1], z[2]};
    std::uint8_t* out = f_.out->mutableRow(y);
    if (!f_.sharpening) {
      packRowFixed(centre.data(), factor, f_.width, out);
      return;
    }
    std::array<const std::int16_t*, 3> between{};
    if (tailRow_ == y) {
      const std::array<std::int16_t*, 3> made = s_.planes16(s_.between, 1);
      between = {made[0], made[1], made[2]};
    } else {
      between = blurColumns(f_.sharpWeights, f_.sharp.radius, s_.z, s_.zSlots, y, 1);
    }
    unsharpPackFixed(between.data(), f_.sharpWeights.data(), f_.sharp.radius, centre.data(), f_.sharpAmount,
                     f_.sharpShift, factor, f_.width, out);
  }

  const Frame& f_;
  Scratch& s_;
  int y0_ = 0;
  int y1_ = 0;
  int zNext_ = 0;
  int xNext_ = 0;
  int tailRow_ = -1;  // the row whose sharpening column blur the last row pass made
};

}  // namespace

struct FilterChain::Impl {
  explicit Impl(int threads) : pool(threads), scratch(static_cast<std::size_t>(pool.threadCount())) {}
  StripThreadPool pool;
  std::vector<Scratch> scratch;
  Frame frame;
};

FilterChain::FilterChain(int threads) : impl_(std::make_unique<Impl>(threads)) {}
FilterChain::~FilterChain() = default;

int FilterChain::threadCount() const { return impl_->pool.threadCount(); }

bool FilterChain::run(const PixelBuffer& in, PixelBuffer& out, const FilterSteps& steps) {
  if (in.width() != out.width() || in.height() != out.height()) return false;
  Frame& f = impl_->frame;
  f.in = &in;
  f.out = &out;
  f.width = in.width();
  f.height = in.height();
  f.lanes = (static_cast<std::size_t>(f.width) + kRowLanes - 1) / kRowLanes * kRowLanes;
  f.rowFloats = kEdge + f.lanes + kEdge;

  f.smoothing = steps.smoothing.has_value();
  if (f.smoothing) f.smooth = makeBlur(steps.smoothing->sigma, steps.smoothing->amount, 1.0 - steps.smoothing->amount);
  f.color = steps.color.has_value();
  if (f.color) {
    for (int i = 0; i < 9; ++i) f.matrix[i] = static_cast<float>(steps.color->matrix[i]);
    for (int i = 0; i < 3; ++i) f.offset[i] = static_cast<float>(255.0 * steps.color->offset[i]);
  }
  f.sharpening = steps.sharpening.has_value();
  if (f.sharpening)
    f.sharp = makeBlur(steps.sharpening->sigma, -double(steps.sharpening->amount), 1.0 + steps.sharpening->amount);
  f.vignette = steps.vignette.has_value();
  if (f.vignette) {
    f.vignetteAmount = steps.vignette->amount;
    f.invHalfDiagonal = static_cast<float>(2.0 / std::hypot(double(f.width), double(f.height)));
    f.dx2.resize(f.lanes);
    for (std::size_t i = 0; i < f.lanes; ++i) {
      const double dx = static_cast<double>(i) + 0.5 - f.width / 2.0;
      f.dx2[i] = static_cast<float>(dx * dx);
    }
  }

  f.fixed = fitFixedPoint(f, steps);
  if (f.vignette) fillVignetteRows(f, impl_->pool);

  const int xSlots = f.smoothing ? 2 * f.smooth.radius + 1 : 1;
  const int zSlots = f.sharpening ? 2 * f.sharp.radius + 1 : 1;
  for (Scratch& s : impl_->scratch)
    if (!s.fit(f.rowFloats, xSlots, zSlots)) return false;

  const int threads = impl_->pool.threadCount();
  const int strips = threads == 1 ? 1 : threads * kStripsPerThread;
  f.stripRows = std::max(kMinStripRows, (f.height + strips - 1) / strips);
  const int count = (f.height + f.stripRows - 1) / f.stripRows;
  impl_->pool.run(count, [this](int strip, int worker) {
    Scratch& s = impl_->scratch[static_cast<std::size_t>(worker)];
    if (impl_->frame.fixed) {
      FixedStripRunner(impl_->frame, s).run(strip);
      cw::detail::finishStreamedStores();  // before the pool tells the caller the strip is done
    } else {
      StripRunner(impl_->frame, s).run(strip);
    }
  });
  return true;
}

}  // namespace cw::filters
