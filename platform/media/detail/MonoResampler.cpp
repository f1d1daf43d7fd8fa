/*
 * Turns mono float audio into 16-bit samples at kOutputRate with libswresample, and averages
 * interleaved channels to mono. convert builds a converter for the rounded input rate on first use
 * and whenever that rate changes, first flushing the old converter's held samples into out. flush
 * drains and drops the converter, so the next convert starts afresh.
 */
#include "platform/media/detail/MonoResampler.h"

#include <cmath>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace cw::detail {

void MonoResampler::SwrDeleter::operator()(SwrContext* context) const { swr_free(&context); }

MonoResampler::MonoResampler() = default;
MonoResampler::~MonoResampler() = default;

bool MonoResampler::convert(std::span<const float> mono, double rate, std::vector<std::int16_t>& out) {
  if (!(rate >= 1 && rate <= kMaxInputRate)) return false;  // NaN too
  // Rounded, so rates such as 47999.7 and 48000.2 share one converter.
  const int inputRate = int(std::lround(rate));
  if (inputRate != rate_) {
    // Old samples land before the new rate's, and context_ and rate_ are cleared, so a failed
    // setup below is retried on the next call.
    flush(out);
    SwrContext* context = nullptr;
    AVChannelLayout layout = AV_CHANNEL_LAYOUT_MONO;
    if (swr_alloc_set_opts2(&context, &layout, AV_SAMPLE_FMT_S16, kOutputRate, &layout, AV_SAMPLE_FMT_FLT, inputRate,
                            0, nullptr) < 0 ||
        swr_init(context) < 0) {
      swr_free(&context);
      return false;
    }
    context_.reset(context);
    rate_ = inputRate;
  }
  if (mono.empty()) return true;
  // An upper bound on the output for this input plus whatever the converter still holds.
  const int capacity = swr_get_out_samples(context_.get(), int(mono.size()));
  if (capacity <= 0) return true;
  const std::size_t before = out.size();
  out.resize(before + std::size_t(capacity));
  auto* target = reinterpret_cast<std::uint8_t*>(out.data() + before);
  const auto* source = reinterpret_cast<const std::uint8_t*>(mono.data());
  const int written = swr_convert(context_.get(), &target, capacity, &source, int(mono.size()));
  // Shrinks to what was written; on a negative result out returns to its old size.
  out.resize(before + std::size_t(written > 0 ? written : 0));
  return written >= 0;
}

void MonoResampler::flush(std::vector<std::int16_t>& out) {
  if (!context_) return;
  // Zero input asks for room for only what is buffered.
  const int capacity = swr_get_out_samples(context_.get(), 0);
  if (capacity > 0) {
    const std::size_t before = out.size();
    out.resize(before + std::size_t(capacity));
    auto* target = reinterpret_cast<std::uint8_t*>(out.data() + before);
    const int written = swr_convert(context_.get(), &target, capacity, nullptr, 0);
    out.resize(before + std::size_t(written > 0 ? written : 0));
  }
  context_.reset();
  rate_ = 0;
}

std::vector<float> downmixToMono(std::span<const float> interleaved, std::size_t frames, unsigned channels) {
  if (channels == 0) return {};
  // Frames are capped to the whole frames present: 10 values at 3 channels allow 3.
  if (interleaved.size() / channels < frames) frames = interleaved.size() / channels;
  if (channels == 1) return {interleaved.begin(), interleaved.begin() + std::ptrdiff_t(frames)};
  std::vector<float> mono(frames);
  const float scale = 1.0f / float(channels);
  for (std::size_t f = 0; f < frames; ++f) {
    float sum = 0;
    for (unsigned c = 0; c < channels; ++c) sum += interleaved[f * channels + c];
    mono[f] = sum * scale;
  }
  return mono;
}

}  // namespace cw::detail
