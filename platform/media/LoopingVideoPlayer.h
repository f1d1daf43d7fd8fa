// LoopingVideoPlayer: plays a movie file's pictures endlessly and without sound. A queue of
// its own ("com.cuewright.videoPlayback") decodes one picture ahead and hands each one, at its
// time, to the main queue, where it becomes currentFrame(). Pausing or going back drops the
// pictures already on their way, so a paused player shows nothing new except the first
// picture that seekToZero() asks for.
//
//   std::string why;
//   auto player = LoopingVideoPlayer::open("/usr/share/cuewright/install.mp4", mainQueue, &why);
//   player->seekToZero();
//   player->play();
//
// Main thread only (its queue works on its own thread). A decoding failure stops the
// pictures and is logged once.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/foundation/Scheduler.h"
#include "platform/media/VideoFileDecoder.h"
#include "platform/media/VideoPlayer.h"

namespace cw {

class SerialQueue;

class LoopingVideoPlayer final : public VideoPlayer {
 public:
  static constexpr const char* kQueueLabel = "com.cuewright.videoPlayback";

  // Paused, before its first picture.
  LoopingVideoPlayer(std::unique_ptr<VideoFileDecoder> decoder, Scheduler& mainQueue);
  // Null when the file cannot be opened as a video (`why` says why).
  [[nodiscard]] static std::unique_ptr<LoopingVideoPlayer> open(const std::filesystem::path& file, Scheduler& mainQueue,
                                                                std::string* why = nullptr);
  ~LoopingVideoPlayer() override;
  LoopingVideoPlayer(const LoopingVideoPlayer&) = delete;
  LoopingVideoPlayer& operator=(const LoopingVideoPlayer&) = delete;

  void play() override;
  void pause() override;
  void seekToZero() override;
  [[nodiscard]] bool isPlaying() const override { return playing_; }
  [[nodiscard]] PixelBufferRef currentFrame() const override;
  [[nodiscard]] Publisher<Unit> frameChanges() const override;

  // The stream index of the picture shown now (0: the first); -1 before the first.
  [[nodiscard]] int currentIndex() const;
  // Pictures shown since the player was made.
  [[nodiscard]] long shownCount() const;

 private:
  struct Shown;
  struct Worker;
  void command(void (*step)(Worker&, Scheduler&));

  bool playing_ = false;
  std::shared_ptr<Shown> shown_;
  std::shared_ptr<Worker> worker_;
  std::unique_ptr<SerialQueue> queue_;
};

}  // namespace cw
