// VideoPlayer: a player of one video without controls or sound, as the views that show it
// see it: start and pause it, go back to its first picture, and take the picture it shows now.
// LoopingVideoPlayer plays a movie file endlessly; tests use a fake.
//
//   player.seekToZero();
//   player.play();
//   Cancellable t = player.frameChanges().sink([&](Unit) { view.update(); });
//   PixelBufferRef picture = player.currentFrame();
//
// Main thread only.
#pragma once

#include "platform/foundation/Observable.h"
#include "platform/media/PixelBuffer.h"

namespace cw {

class VideoPlayer {
 public:
  virtual ~VideoPlayer() = default;
  // Plays on from the picture it is at; nothing while playing.
  virtual void play() = 0;
  // Holds the picture shown now.
  virtual void pause() = 0;
  // Goes back to the first picture and shows it; a playing player plays on from there.
  virtual void seekToZero() = 0;
  [[nodiscard]] virtual bool isPlaying() const = 0;
  // The picture shown now; null before the first one arrived.
  [[nodiscard]] virtual PixelBufferRef currentFrame() const = 0;
  // After each change of currentFrame().
  [[nodiscard]] virtual Publisher<Unit> frameChanges() const = 0;
};

}  // namespace cw
