// MonoResampler: mono float audio at any rate to 16-bit samples at 16 kHz, the form the
// recognizer's acoustic model wants. Keeps the converter's state between calls, so a
// stream cut into buffers converts as one; a change of rate flushes and starts afresh.
//
//   MonoResampler resampler;
//   std::vector<std::int16_t> out;
//   resampler.convert(samples, 48000, out);   // appends about samples.size() / 3 values
//   resampler.flush(out);                     // at the end of the stream
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct SwrContext;

namespace cw::detail {

class MonoResampler {
 public:
  static constexpr int kOutputRate = 16000;  // frames per second
  static constexpr double kMaxInputRate = 1'000'000;

  MonoResampler();
  ~MonoResampler();
  MonoResampler(const MonoResampler&) = delete;
  MonoResampler& operator=(const MonoResampler&) = delete;

  // Any one thread at a time; never blocks. Appends the converted samples to `out`; values
  // beyond -1...1 are clipped. False, appending nothing, for a rate that is not a finite
  // number in 1...kMaxInputRate or when the converter cannot be set up.
  bool convert(std::span<const float> mono, double rate, std::vector<std::int16_t>& out);
  // Appends what the converter still holds and forgets the rate.
  void flush(std::vector<std::int16_t>& out);

 private:
  struct SwrDeleter {
    void operator()(SwrContext* context) const;
  };
  std::unique_ptr<SwrContext, SwrDeleter> context_;
  int rate_ = 0;
};

// Any thread; pure. The mean of the channels of each frame of an interleaved block.
[[nodiscard]] std::vector<float> downmixToMono(std::span<const float> interleaved, std::size_t frames,
                                               unsigned channels);

}  // namespace cw::detail
