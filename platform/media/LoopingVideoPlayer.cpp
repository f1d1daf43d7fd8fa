#include "platform/media/LoopingVideoPlayer.h"

#include <optional>

#include "platform/foundation/Log.h"
#include "platform/foundation/SerialQueue.h"

namespace cw {

namespace {

const Logger& videoPlayerLog() {
  static const Logger log(kAppLogSubsystem, "VideoPlayer");
  return log;
}

// A player that fell this far behind its pictures' times starts its timing afresh instead of
// hurrying through the ones it missed.
constexpr Duration kMaxLag = std::chrono::milliseconds(500);

}  // namespace

// The main queue's side: what is shown, and the generation of the last command. Pictures are
// stamped with the generation they were made under; one of an older generation is dropped.
struct LoopingVideoPlayer::Shown {
  std::uint64_t generation = 0;
  PixelBufferRef frame;
  int index = -1;
  long count = 0;
  Subject<Unit> changes;
};

// The queue's side; touched only on the player's queue.
struct LoopingVideoPlayer::Worker {
  std::unique_ptr<VideoFileDecoder> decoder;
  Scheduler& mainQueue;
  std::weak_ptr<Shown> shown;
  std::weak_ptr<Worker> self;
  std::optional<DecodedVideoFrame> next;  // the picture due at `due`
  MonoTime due{};
  bool playing = false;
  bool failed = false;
  std::uint64_t generation = 0;
  std::shared_ptr<WorkItem> pendingTick;

  Worker(std::unique_ptr<VideoFileDecoder> d, Scheduler& main, std::weak_ptr<Shown> s)
      : decoder(std::move(d)), mainQueue(main), shown(std::move(s)) {}

  std::optional<DecodedVideoFrame> decodeNext() {
    if (failed) return std::nullopt;
    std::optional<DecodedVideoFrame> frame = decoder->next();
    if (!frame) {
      failed = true;
      videoPlayerLog().error("Video playback stopped: " + decoder->error());
    }
    return frame;
  }

  void present(const DecodedVideoFrame& frame) {
    mainQueue.post([weak = shown, generation = generation, pixels = frame.pixels, index = frame.index] {
      auto s = weak.lock();
      if (!s || s->generation != generation) return;
      s->frame = pixels;
      s->index = index;
      ++s->count;
      s->changes.send(Unit{});
    });
  }

  void cancelTick() {
    if (pendingTick) pendingTick->cancel();
    pendingTick.reset();
  }

  // Shows the picture that is due and schedules the next one at its time.
  void tick(Scheduler& queue) {
    pendingTick.reset();
    if (!playing) return;
    if (!next) next = decodeNext();
    if (!next) {
      playing = false;
      return;
    }
    present(*next);
    due += durationFromSeconds(next->duration);
    next = decodeNext();
    const MonoTime now = queue.now();
    if (due < now - kMaxLag) due = now;
    std::weak_ptr<Worker> weak = self;
    Scheduler* q = &queue;
    pendingTick = queue.postAfter(due - now, [weak, q] {
      if (auto w = weak.lock()) w->tick(*q);
    });
  }

  static void play(Worker& w, Scheduler& queue) {
    if (w.playing) return;
    w.playing = true;
    w.due = queue.now();
    w.tick(queue);
  }

  static void pause(Worker& w, Scheduler&) {
    w.playing = false;
    w.cancelTick();
  }

  static void seekToZero(Worker& w, Scheduler& queue) {
    w.cancelTick();
    w.next.reset();
    if (!w.decoder->rewind()) {
      videoPlayerLog().error("Video playback stopped: " + w.decoder->error());
      w.failed = true;
      w.playing = false;
      return;
    }
    w.failed = false;
    if (w.playing) {
      w.due = queue.now();
      w.tick(queue);
      return;
    }
    // Paused: show the first picture and keep it as the one to play first.
    w.next = w.decodeNext();
    if (w.next) w.present(*w.next);
  }
};

LoopingVideoPlayer::LoopingVideoPlayer(std::unique_ptr<VideoFileDecoder> decoder, Scheduler& mainQueue)
    : shown_(std::make_shared<Shown>()),
      worker_(std::make_shared<Worker>(std::move(decoder), mainQueue, shown_)),
      queue_(std::make_unique<SerialQueue>(kQueueLabel)) {
  worker_->self = worker_;
}

std::unique_ptr<LoopingVideoPlayer> LoopingVideoPlayer::open(const std::filesystem::path& file, Scheduler& mainQueue,
                                                             std::string* why) {
  std::unique_ptr<VideoFileDecoder> decoder = VideoFileDecoder::open(file, why);
  if (!decoder) return nullptr;
  return std::make_unique<LoopingVideoPlayer>(std::move(decoder), mainQueue);
}

LoopingVideoPlayer::~LoopingVideoPlayer() {
  // The queue ends after the work it is doing; pictures still on their way to the main queue
  // find the shown side gone.
  queue_.reset();
}

void LoopingVideoPlayer::command(void (*step)(Worker&, Scheduler&)) {
  const std::uint64_t generation = ++shown_->generation;
  SerialQueue* queue = queue_.get();
  queue_->post([worker = worker_, queue, step, generation] {
    worker->generation = generation;
    step(*worker, *queue);
  });
}

void LoopingVideoPlayer::play() {
  if (playing_) return;
  playing_ = true;
  command(&Worker::play);
}

void LoopingVideoPlayer::pause() {
  playing_ = false;
  command(&Worker::pause);
}

void LoopingVideoPlayer::seekToZero() { command(&Worker::seekToZero); }

PixelBufferRef LoopingVideoPlayer::currentFrame() const { return shown_->frame; }
Publisher<Unit> LoopingVideoPlayer::frameChanges() const { return shown_->changes.publisher(); }
int LoopingVideoPlayer::currentIndex() const { return shown_->index; }
long LoopingVideoPlayer::shownCount() const { return shown_->count; }

}  // namespace cw
