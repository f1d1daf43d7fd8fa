// FilterChain: runs FilterSteps over a BGRA frame in one pass over strips of rows on a thread
// pool of its own. Per strip, each row is unpacked to float planes, blurred and mixed, put
// through the colour affine, unsharp-masked, scaled by the vignette and packed, with ring
// buffers of the rows the blurs need, so a strip's working set stays in cache. When a blur runs
// and every value the steps make stays within +-511 (0-255 units), the rows are 16-bit fixed
// point instead (twice the lanes a vector), with the colour affine first, on the unpacked rows,
// and each column blur finished by the pass that makes its newest row; either way within one
// unit of the exact result.
//
//   FilterChain chain(2);
//   chain.run(*camera, *out, steps);   // out: the same size
//
// The bytes written are the same for every thread count and every instruction set.
// Not thread-safe: one run() at a time (the owner's thread); it blocks until the frame is done.
#pragma once

#include <memory>

#include "platform/media/PixelBuffer.h"
#include "platform/media/filters/FilterSteps.h"

namespace cw::filters {

class FilterChain {
 public:
  // `threads` as for StripThreadPool (the caller is one of them).
  explicit FilterChain(int threads);
  ~FilterChain();
  FilterChain(const FilterChain&) = delete;
  FilterChain& operator=(const FilterChain&) = delete;

  [[nodiscard]] int threadCount() const;

  // Writes the filtered `in` to `out` (every pixel; alpha 255). `out` has in's width and
  // height, any stride; false, with nothing written, when it has not. Blur deviations are
  // taken within (0, kMaxBlurSigma]; amounts are finite.
  bool run(const PixelBuffer& in, PixelBuffer& out, const FilterSteps& steps);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace cw::filters
