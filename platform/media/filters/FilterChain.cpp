#include "platform/media/filters/FilterChain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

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

Blur makeBlur(double sigma, double amount, double keep) {
  const std::vector<double> w = gaussianHalfWeights(sigma);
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
};

// One worker's rows: rings of unpacked rows (for the smoothing blur) and of colour-corrected
// rows (for the unsharp blur), a row for the column blur's result and one for the vignette.
struct Scratch {
  std::size_t rowFloats = 0;
  int xSlots = 0;
  int zSlots = 0;
  Floats x, z, between, factor;

  bool fit(std::size_t floats, int xs, int zs) {
    if (floats == rowFloats && xs <= xSlots && zs <= zSlots && factor) return true;
    rowFloats = floats;
    xSlots = std::max(xs, 1);
    zSlots = std::max(zs, 1);
    x = zeroedFloats(static_cast<std::size_t>(xSlots) * 3 * floats);
    z = zeroedFloats(static_cast<std::size_t>(zSlots) * 3 * floats);
    between = zeroedFloats(3 * floats);
    factor = zeroedFloats(floats);
    if (x && z && between && factor) return true;
    rowFloats = 0;
    factor.reset();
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
    if (f_.vignette) {
      float* row = s_.factor.get() + kEdge;
      const double dy = y + 0.5 - f_.height / 2.0;
      vignetteRow(f_.dx2.data(), static_cast<float>(dy * dy), f_.invHalfDiagonal, f_.vignetteAmount, row, f_.lanes);
      factor = row;
    }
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

  const int xSlots = f.smoothing ? 2 * f.smooth.radius + 1 : 1;
  const int zSlots = f.sharpening ? 2 * f.sharp.radius + 1 : 1;
  for (Scratch& s : impl_->scratch)
    if (!s.fit(f.rowFloats, xSlots, zSlots)) return false;

  const int threads = impl_->pool.threadCount();
  const int strips = threads == 1 ? 1 : threads * kStripsPerThread;
  f.stripRows = std::max(kMinStripRows, (f.height + strips - 1) / strips);
  const int count = (f.height + f.stripRows - 1) / f.stripRows;
  impl_->pool.run(count, [this](int strip, int worker) {
    StripRunner(impl_->frame, impl_->scratch[static_cast<std::size_t>(worker)]).run(strip);
  });
  return true;
}

}  // namespace cw::filters
