// BitRateQuantiser: a quantiser for each frame that holds an H.264 stream at an average bit
// rate, so that x264 can code at a constant quantiser (it then skips the half-size look at
// every frame that its own rate control takes, a quarter of its work at the recorder's rates)
// and the movie still gets the recorder's bits.
//
// The quantiser moves slowly and in small steps: each frame that comes out of the encoder
// moves it by kGainPerSecond x its frame period x how far the frame was over (or under) its
// share of the rate, relatively. It settles where the frames' average size is their share,
// key frames included, and between frames it stays nearly constant, which is what gives the
// most quality for the bits: a camera's still, noisy picture changes size many times over
// from one step to the next near its noise, so a quantiser chasing each frame's size would
// swing and waste bits. A frame moves it by kMaxOver at most; what it was over beyond that
// moves it at the frames after. Coarser moves are quicker than finer ones, since a frame can
// be many times over its share but at most wholly under it. A key frame is coded
// kKeyFrameOffset finer than the frames around it, as x264's own rate control does. Each size
// should come back before the next frame gets its quantiser (x264 on sliced threads): sizes
// that come back many frames late make the quantiser swing around its place near a noisy
// picture's cliff.
//
//   BitRateQuantiser q(bitsPerSecond, framesPerSecond, width * height);
//   picture.i_qpplus1 = q.next(isKey, secondsSinceLastFrame) + 1;
//   for each frame out of the encoder, in order: q.coded(bytes);
//
// One thread; pure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace cw::detail {

class BitRateQuantiser {
 public:
  static constexpr int kMinQp = 10;  // finer buys nothing a viewer sees, at a great many bits
  // x264's coarsest: H.264 signals 51 at most, x264 goes on by dropping more coefficients, which
  // pictures of pure noise need to fit a low rate.
  static constexpr int kMaxQp = 69;
  static constexpr int kKeyFrameOffset = 3;
  // Quantiser steps a second for a stream at twice (or, clamped, kMaxOver + 1 times) its rate.
  static constexpr double kGainPerSecond = 6.0;
  static constexpr double kMaxOver = 4.0;

  BitRateQuantiser(std::int64_t bitsPerSecond, double framesPerSecond, std::int64_t pixels);

  // The quantiser for the next frame, which comes `seconds` after the one before it (its share
  // of the rate; a frame period when unknown or out of reason).
  [[nodiscard]] int next(bool key, double seconds);
  // The oldest frame still in flight came out of the encoder `bytes` long; its quantiser, or
  // -1 when none is in flight.
  int coded(std::int64_t bytes);

  [[nodiscard]] std::size_t framesInFlight() const { return inFlight_.size(); }
  [[nodiscard]] double quantiser() const { return qp_; }

 private:
  struct Frame {
    int qp;
    double budget;  // bits
    double seconds;
  };

  double bitsPerSecond_;
  double framePeriod_;
  double qp_;  // of the frames between key frames
  double carried_ = 0;  // frames' relative excess not yet applied
  std::deque<Frame> inFlight_;
};

}  // namespace cw::detail
