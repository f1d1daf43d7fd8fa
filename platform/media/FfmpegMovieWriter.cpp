/*
 * Writes a fragmented QuickTime movie through custom file I/O, with H.264 video from x264 and AAC
 * audio through FFmpeg. The caller adds tracks and calls startWriting, which opens the encoders,
 * writes the header and starts one worker thread. Appended frames and sample blocks are timed by
 * the caller-side time line and queued as jobs under the mutex, within per-track capacities. The
 * worker encodes the jobs in order, cutting a fragment before each key frame and recording where
 * the file last ended whole. A finish request makes it flush, write the trailer and fsync, or
 * after a failure cut back to that point, then run the completion.
 */
#include "platform/media/FfmpegMovieWriter.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "platform/foundation/FileIO.h"
#include "platform/media/detail/BgraToYuv420.h"
#include "platform/media/detail/MovieTimeline.h"
#include "platform/media/detail/X264Encoder.h"

namespace cw {

namespace {

// The 64 KiB buffer between the muxer and writeToFile; the I/O context holds it, and the Impl
// destructor frees it through io->buffer.
constexpr int kIoBufferSize = 1 << 16;
// At the recorder's w x h x 6 bits a second, noisy camera pictures lose at most 0.3 dB PSNR
// with ultrafast against veryfast, from 640x480 to 1920x1080 at 30 and 60 fps, for half the
// CPU of superfast (bench/encoder_presets).
constexpr const char* kPreset = "ultrafast";

// Turns an FFmpeg error code into the text appended to the messages given to fail().
std::string avError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Lowers FFmpeg's log level to errors once per process, however many writers are created.
void quietLibraries() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

// The file behind the muxer's custom I/O: written whole, seekable.
int writeToFile(void* opaque, std::uint8_t* data, int size) {
  // opaque is the address of Impl::fd, so the descriptor is read on every call. On failure, the
  // errno left by writeAll becomes an FFmpeg error code; on success the whole size is reported as
  // written.
  const int fd = *static_cast<int*>(opaque);
  if (!writeAll(fd, std::string_view(reinterpret_cast<const char*>(data), std::size_t(size)))) return AVERROR(errno);
  return size;
}

std::int64_t seekInFile(void* opaque, std::int64_t offset, int whence) {
  const int fd = *static_cast<int*>(opaque);
  // AVSEEK_SIZE asks for the file's length instead of a move, and fstat supplies it.
  if (whence & AVSEEK_SIZE) {
    struct stat st{};
    return fstat(fd, &st) == 0 ? std::int64_t(st.st_size) : AVERROR(errno);
  }
  // AVSEEK_FORCE is a flag, not a whence value, so it is masked off before lseek.
  const off_t r = lseek(fd, offset, whence & ~AVSEEK_FORCE);
  return r < 0 ? AVERROR(errno) : std::int64_t(r);
}

// A captured frame with its presentation time in the time line's video ticks, as queued for the
// worker.
struct VideoJob {
  PixelBufferRef frame;
  std::int64_t ticks;
};
// A microphone block together with where the time line placed it: silence to insert before it,
// leading frames to skip and, for the first block kept, its offset from the movie's start.
struct AudioJob {
  AudioSamples samples;
  detail::AudioPlacement placement;
};
using Job = std::variant<VideoJob, AudioJob>;

// Deleters for the unique_ptrs below, so that each FFmpeg object is released by its own free call.
struct CodecDeleter {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwrDeleter {
  void operator()(SwrContext* s) const { swr_free(&s); }
};
struct FifoDeleter {
  void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};

}  // namespace

// Shared by the writer's API and its worker, with fields grouped by the thread that touches them.
// The mutex guards the job queue, its counts, the completion, the finish and cancel flags and the
// error text.
struct FfmpegMovieWriter::Impl {
  Options options;
  std::filesystem::path path;
  // The created file's descriptor. Its address is also the opaque pointer of the I/O callbacks, so
  // the Impl must stay where it is while io lives.
  int fd = -1;
  AVFormatContext* format = nullptr;
  AVIOContext* io = nullptr;

  std::optional<MovieVideoSettings> videoSettings;
  std::optional<MovieAudioSettings> audioSettings;
  // Made by addVideoInput at the video size, with room for the queue capacity plus two buffers.
  std::unique_ptr<PixelBufferPool> pool;

  // Caller side (one thread): the time line; the flags are read by isReadyForMoreMediaData too.
  detail::MovieTimeline timeline;
  // Set by markAsFinished; from then on that track takes no more appends.
  std::atomic<bool> videoMarked{false};
  std::atomic<bool> audioMarked{false};
  // Set by finishWriting; it stops appends and readiness at once, before the worker has acted on
  // the request.
  std::atomic<bool> finishing{false};

  // Shared with the worker.
  mutable std::mutex mutex;
  std::condition_variable wake;
  std::deque<Job> jobs;
  // Jobs of each track waiting or being handled. They are counted apart so that each capacity
  // applies on its own, and the worker lowers a count only after it has handled the job.
  std::size_t queuedVideo = 0;
  std::size_t queuedAudio = 0;
  std::function<void()> completion;
  bool finishRequested = false;
  bool cancelled = false;
  std::string error;
  // unknown until startWriting succeeds, then writing. fail() sets failed, finishOnWorker sets
  // completed only on success, and the destructor turns unknown or writing into cancelled.
  std::atomic<MovieWriterStatus> state{MovieWriterStatus::unknown};
  std::atomic<std::uint64_t> encoded{0};
  std::atomic<std::uint64_t> videoDropped{0};
  std::atomic<std::uint64_t> audioDropped{0};
  // True once the file on disk can be played: after a clean finish, or after a failure that left
  // at least one whole fragment.
  std::atomic<bool> playableFile{false};
  std::thread worker;

  // Worker side.
  std::unique_ptr<detail::X264Encoder> video;
  // Hands each packet x264 produces straight to writeVideoPacket, on the worker.
  detail::X264Encoder::PacketSink videoSink = [this](const detail::X264Encoder::Packet& p) {
    return writeVideoPacket(p);
  };
  std::unique_ptr<AVCodecContext, CodecDeleter> audioCodec;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  // One reusable 4:2:0 frame, allocated by openVideo, into which each camera picture is converted.
  std::unique_ptr<AVFrame, FrameDeleter> yuv;
  std::unique_ptr<AVFrame, FrameDeleter> audioFrame;
  std::unique_ptr<AVPacket, PacketDeleter> packet;
  detail::BgraToYuv420 convert;
  std::unique_ptr<SwrContext, SwrDeleter> resampler;
  // The input format the current resampler was built for; a block with another rate, channel count
  // or sample type makes encodeAudio build a new one.
  int resamplerRate = 0;
  unsigned resamplerChannels = 0;
  bool resamplerFloat = true;
  // Holds resampled planar float samples until a whole encoder frame has gathered.
  std::unique_ptr<AVAudioFifo, FifoDeleter> fifo;
  // Presentation time, in audio samples, of the next frame sent to the AAC encoder; encodeAudio
  // sets it once, from the first block's placement.
  std::int64_t audioPts = 0;
  bool audioPtsSet = false;
  std::int64_t audioSkip = 0;  // samples at the start given way to the encoder's priming
  // Set when a job fails: later jobs are still dequeued but not encoded, and finishOnWorker goes
  // straight to the cut-back.
  bool failedOnWorker = false;
  // Where the file ends after the header, and after the last fragment that reached it whole:
  // what a failure leaves is cut back to that.
  std::int64_t headerEnd = 0;
  std::int64_t committedEnd = 0;
  // True when a video packet has been written since the last cut, so a key frame cuts a fragment
  // only when something precedes it.
  bool videoSinceCut = false;

  // Frees the muxer context, then the I/O context and its buffer, then closes the file, each only
  // if create() got that far.
  ~Impl() {
    if (format) {
      avformat_free_context(format);
      format = nullptr;
    }
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
    if (fd >= 0) ::close(fd);
  }

  // Only the first reason is kept, so a follow-on failure cannot hide the cause; the state turns
  // failed on every call.
  void fail(std::string why) {
    std::lock_guard lock(mutex);
    if (error.empty()) error = std::move(why);
    state = MovieWriterStatus::failed;
  }

  bool openVideo();
  bool openAudio();
  void run();
  bool encodeVideo(const VideoJob& job);
  bool encodeAudio(const AudioJob& job);
  bool feedResampler(const std::uint8_t* data, int frames);
  bool drainFifo(bool all);
  bool sendFrame(AVCodecContext* codec, AVStream* stream, AVFrame* frame);
  bool writeVideoPacket(const detail::X264Encoder::Packet& p);
  bool writePacket(AVStream* stream);
  bool cutFragment();
  void keepWhatWasWritten();
  void finishOnWorker();
};

// Every size and rate gets the same preset; the parameters go unused.
const char* FfmpegMovieWriter::presetFor(int /*width*/, int /*height*/, int /*framesPerSecond*/) { return kPreset; }

std::unique_ptr<FfmpegMovieWriter> FfmpegMovieWriter::create(const std::filesystem::path& path, std::string& error,
                                                             Options options) {
  quietLibraries();
  auto impl = std::make_unique<Impl>();
  impl->options = options;
  // A capacity of 0 would refuse every append, so at least one job per track may wait.
  impl->options.videoQueueCapacity = std::max<std::size_t>(1, options.videoQueueCapacity);
  impl->options.audioQueueCapacity = std::max<std::size_t>(1, options.audioQueueCapacity);
  impl->path = path;
  // A new file, or the empty one reserved for it; never one with something in it, one of
  // another user, or one reached through a link.
  impl->fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (impl->fd < 0) {
    error = "Could not create " + path.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  struct stat st{};
  // Only a regular, empty file owned by the effective user and with one link is accepted; anything
  // else is reported as EEXIST, and the Impl destructor closes the descriptor on return.
  if (::fstat(impl->fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0 || st.st_uid != ::geteuid() ||
      st.st_nlink != 1) {
    error = "Could not create " + path.string() + ": " + std::strerror(EEXIST);
    return nullptr;
  }
  // Asks for the QuickTime muxer by name; on failure the file just created is removed.
  int r = avformat_alloc_output_context2(&impl->format, nullptr, "mov", path.c_str());
  if (r < 0 || !impl->format) {
    error = "Could not set up the movie: " + avError(r);
    ::unlink(path.c_str());
    return nullptr;
  }
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferSize));
  // Write flag set and no read callback: the context only writes and seeks, through the
  // descriptor's address as opaque.
  impl->io = buffer ? avio_alloc_context(buffer, kIoBufferSize, 1, &impl->fd, nullptr, writeToFile, seekInFile) : nullptr;
  if (!impl->io) {
    av_free(buffer);
    error = "Could not set up the movie: out of memory";
    ::unlink(path.c_str());
    return nullptr;
  }
  // Declares the output seekable, so the muxer may seek through seekInFile.
  impl->io->seekable = AVIO_SEEKABLE_NORMAL;
  impl->format->pb = impl->io;
  // Tells libavformat the I/O context belongs to the caller, so it neither opens nor closes a file
  // itself; the Impl destructor frees io.
  impl->format->flags |= AVFMT_FLAG_CUSTOM_IO;
  return std::unique_ptr<FfmpegMovieWriter>(new FfmpegMovieWriter(std::move(impl)));
}

FfmpegMovieWriter::FfmpegMovieWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Cancels instead of finishing: the queue is emptied and the worker returns at its next wake
// without a trailer. A worker already inside finishOnWorker completes first, because join waits
// for it.
FfmpegMovieWriter::~FfmpegMovieWriter() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->cancelled = true;
    impl_->jobs.clear();
  }
  impl_->wake.notify_all();
  if (impl_->worker.joinable()) {
    // The completion may let the last owner go on the worker itself; it touches nothing after.
    if (impl_->worker.get_id() == std::this_thread::get_id()) {
      impl_->worker.detach();
    } else {
      impl_->worker.join();
    }
  }
  const MovieWriterStatus s = impl_->state;
  // A writer that already completed or failed keeps that state.
  if (s == MovieWriterStatus::writing || s == MovieWriterStatus::unknown) impl_->state = MovieWriterStatus::cancelled;
}

MovieWriterStatus FfmpegMovieWriter::status() const { return impl_->state; }

std::string FfmpegMovieWriter::errorDescription() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->error;
}

bool FfmpegMovieWriter::addVideoInput(const MovieVideoSettings& s) {
  // Allowed only before startWriting and only once. Each side must lie between 2 and
  // PixelBuffer::kMaxSide, the bit rate must be positive and the frame rate from 1 to 1000.
  if (impl_->state != MovieWriterStatus::unknown || impl_->videoSettings) return false;
  if (s.width < 2 || s.height < 2 || s.width > PixelBuffer::kMaxSide || s.height > PixelBuffer::kMaxSide ||
      s.averageBitRate <= 0 || s.expectedFrameRate <= 0 || s.expectedFrameRate > 1000)
    return false;
  impl_->videoSettings = s;
  impl_->pool = std::make_unique<PixelBufferPool>(s.width, s.height, PixelBuffer::Backing::heap,
                                                  impl_->options.videoQueueCapacity + 2);
  return true;
}

bool FfmpegMovieWriter::addAudioInput(const MovieAudioSettings& s) {
  // Allowed only before startWriting and only once, for 8 to 192 kHz, mono or stereo, and a
  // positive bit rate.
  if (impl_->state != MovieWriterStatus::unknown || impl_->audioSettings) return false;
  if (s.sampleRate < 8000 || s.sampleRate > 192000 || s.channelCount < 1 || s.channelCount > 2 || s.bitRate <= 0)
    return false;
  impl_->audioSettings = s;
  return true;
}

bool FfmpegMovieWriter::Impl::openVideo() {
  const MovieVideoSettings& s = *videoSettings;
  detail::X264Encoder::Settings e;
  // 4:2:0 needs even sides; an odd camera side loses its last row or column.
  e.width = s.width & ~1;
  e.height = s.height & ~1;
  e.framesPerSecond = s.expectedFrameRate;
  e.bitsPerSecond = s.averageBitRate;
  // A key frame every two seconds of expected frames, e.g. 60 at 30 fps; writePacket starts a new
  // fragment at each key frame.
  e.keyInterval = s.expectedFrameRate * 2;
  e.timeScale = detail::MovieTimeline::kVideoTimeScale;
  // 0: x264's own count. On two cores one, two or three frame threads, sliced threads and no
  // lookahead thread cost the same CPU a frame, within the runs' spread (bench/frame_path,
  // bench/movie_writer), and the same instructions under callgrind: the cost is the preset's
  // work at this bit rate.
  e.threads = options.encoderThreads;
  e.preset = options.preset.empty() ? FfmpegMovieWriter::presetFor(e.width, e.height, s.expectedFrameRate)
                                    : options.preset;
  e.threadName = kEncoderThreadName;
  std::string why;
  video = detail::X264Encoder::open(e, why);
  if (!video) {
    fail("Could not open the H.264 encoder: " + why);
    return false;
  }
  // No FFmpeg codec context sits behind this track, so its parameters are filled in by hand from
  // the x264 settings, and the encoder's headers become the extradata.
  videoStream = avformat_new_stream(format, nullptr);
  if (!videoStream) {
    fail("Could not add the video track");
    return false;
  }
  AVCodecParameters* par = videoStream->codecpar;
  par->codec_type = AVMEDIA_TYPE_VIDEO;
  par->codec_id = AV_CODEC_ID_H264;
  par->width = e.width;
  par->height = e.height;
  par->format = AV_PIX_FMT_YUV420P;
  par->bit_rate = s.averageBitRate;
  par->color_primaries = AVCOL_PRI_BT709;
  par->color_trc = AVCOL_TRC_BT709;
  par->color_space = AVCOL_SPC_BT709;
  par->color_range = AVCOL_RANGE_MPEG;
  par->sample_aspect_ratio = {1, 1};
  const std::vector<std::uint8_t>& headers = video->headers();
  // av_mallocz zeroes the padding FFmpeg requires after extradata.
  par->extradata = static_cast<std::uint8_t*>(av_mallocz(headers.size() + AV_INPUT_BUFFER_PADDING_SIZE));
  if (!par->extradata) {
    fail("Could not set up the video track: out of memory");
    return false;
  }
  std::memcpy(par->extradata, headers.data(), headers.size());
  par->extradata_size = int(headers.size());
  // Packet times arrive in the time line's video scale, and writeVideoPacket rescales them to
  // whatever time base the stream ends up with.
  videoStream->time_base = {1, detail::MovieTimeline::kVideoTimeScale};
  videoStream->avg_frame_rate = {s.expectedFrameRate, 1};
  yuv.reset(av_frame_alloc());
  if (!yuv) {
    fail("Could not set up the video track: out of memory");
    return false;
  }
  yuv->format = AV_PIX_FMT_YUV420P;
  yuv->width = e.width;
  yuv->height = e.height;
  if (av_frame_get_buffer(yuv.get(), 0) < 0) {
    fail("Could not set up the video track: out of memory");
    return false;
  }
  return true;
}

bool FfmpegMovieWriter::Impl::openAudio() {
  const MovieAudioSettings& s = *audioSettings;
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (!codec) {
    fail("No AAC encoder is available");
    return false;
  }
  audioCodec.reset(avcodec_alloc_context3(codec));
  AVCodecContext* c = audioCodec.get();
  // The AAC encoder takes planar float, which the resampler produces.
  c->sample_fmt = AV_SAMPLE_FMT_FLTP;
  c->sample_rate = s.sampleRate;
  av_channel_layout_default(&c->ch_layout, s.channelCount);
  c->bit_rate = s.bitRate;
  c->profile = FF_PROFILE_AAC_LOW;
  c->time_base = {1, s.sampleRate};
  // A container that wants codec setup in its header gets it there, not in each packet.
  if (format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  const int r = avcodec_open2(c, codec, nullptr);
  if (r < 0) {
    fail("Could not open the AAC encoder: " + avError(r));
    return false;
  }
  audioStream = avformat_new_stream(format, nullptr);
  if (!audioStream || avcodec_parameters_from_context(audioStream->codecpar, c) < 0) {
    fail("Could not add the audio track");
    return false;
  }
  audioStream->time_base = c->time_base;
  audioFrame.reset(av_frame_alloc());
  // Starts with room for four encoder frames, or 4096 samples when the frame size is unknown;
  // av_audio_fifo_write grows it as needed.
  fifo.reset(av_audio_fifo_alloc(c->sample_fmt, s.channelCount, c->frame_size > 0 ? c->frame_size * 4 : 4096));
  if (!audioFrame || !fifo) {
    fail("Could not set up the audio track: out of memory");
    return false;
  }
  return true;
}

bool FfmpegMovieWriter::startWriting() {
  Impl& m = *impl_;
  // Runs only once. Every failure below goes through fail(), so the state is then failed and a
  // retry is refused.
  if (m.state != MovieWriterStatus::unknown) return false;
  if (!m.videoSettings && !m.audioSettings) {
    m.fail("The movie has no track");
    return false;
  }
  m.packet.reset(av_packet_alloc());
  if (!m.packet) {
    m.fail("Could not set up the movie: out of memory");
    return false;
  }
  if (m.videoSettings && !m.openVideo()) return false;
  if (m.audioSettings && !m.openAudio()) return false;
  // Fragmented: a header without samples, then one fragment (its own index and media) from each
  // key frame on, so that whatever ends the writing leaves every whole fragment playable.
  AVDictionary* opts = nullptr;
  // frag_custom leaves fragment cuts to cutFragment's null writes, empty_moov writes a header
  // without samples, and write_colr records the BT.709 colour set in openVideo.
  av_dict_set(&opts, "movflags", "+write_colr+frag_custom+empty_moov", 0);
  int r = avformat_write_header(m.format, &opts);
  av_dict_free(&opts);
  // The header is flushed and io->error checked, because an I/O write error is only recorded
  // there.
  if (r >= 0) {
    avio_flush(m.io);
    r = m.io->error;
  }
  if (r < 0) {
    m.fail("Could not write the movie header: " + avError(r));
    return false;
  }
  // Both marks start at the header's end, so a failure before the first cut keeps nothing.
  m.headerEnd = m.committedEnd = avio_tell(m.io);
  m.state = MovieWriterStatus::writing;
  // The worker holds a reference to the Impl, which the destructor keeps alive until the worker is
  // joined.
  m.worker = std::thread([&m] { m.run(); });
  // Named, so that a profile tells the writer's work from its caller's and x264's.
  pthread_setname_np(m.worker.native_handle(), "cw-movie-writer");
  return true;
}

void FfmpegMovieWriter::startSession(HostTime sourceTime) {
  // Only the first call anchors the time line; later calls do nothing.
  if (!impl_->timeline.started()) impl_->timeline.start(sourceTime);
}

bool FfmpegMovieWriter::isReadyForMoreMediaData(MovieTrack track) const {
  const Impl& m = *impl_;
  // State and finishing are checked without the lock, the marks and counts under it; the answer
  // may be stale by the time the caller appends, and each append checks again.
  if (m.state != MovieWriterStatus::writing || m.finishing) return false;
  std::lock_guard lock(m.mutex);
  if (track == MovieTrack::video) return m.videoSettings && !m.videoMarked && m.queuedVideo < m.options.videoQueueCapacity;
  return m.audioSettings && !m.audioMarked && m.queuedAudio < m.options.audioQueueCapacity;
}

PixelBufferPool* FfmpegMovieWriter::pixelBufferPool() { return impl_->pool.get(); }

bool FfmpegMovieWriter::appendVideo(PixelBufferRef frame, HostTime time) {
  Impl& m = *impl_;
  // These refusals are not counted as drops.
  if (!frame || !m.videoSettings || m.videoMarked || m.finishing || m.state != MovieWriterStatus::writing) return false;
  {
    std::lock_guard lock(m.mutex);
    // A full queue counts the frame as dropped, and the time line is not asked for ticks.
    if (m.queuedVideo >= m.options.videoQueueCapacity) {
      ++m.videoDropped;
      return false;
    }
  }
  const auto ticks = m.timeline.videoTicks(time);
  // The time line may refuse the time, and that too counts as a dropped frame.
  if (!ticks) {
    ++m.videoDropped;
    return false;
  }
  {
    // The lock is taken again only to enqueue; the time line is used by the caller's thread alone,
    // outside the mutex.
    std::lock_guard lock(m.mutex);
    m.jobs.push_back(VideoJob{std::move(frame), *ticks});
    ++m.queuedVideo;
  }
  m.wake.notify_one();
  return true;
}

bool FfmpegMovieWriter::appendAudio(AudioSamples samples) {
  Impl& m = *impl_;
  if (!m.audioSettings || m.audioMarked || m.finishing || m.state != MovieWriterStatus::writing) return false;
  // Blocks with no channels or more than 8, with no frames, or at a rate outside 1 to 384 kHz are
  // refused without counting as drops.
  if (samples.channelCount == 0 || samples.channelCount > 8 || samples.frameCount() == 0 ||
      !(samples.sampleRate >= 1000 && samples.sampleRate <= 384000))
    return false;
  {
    std::lock_guard lock(m.mutex);
    if (m.queuedAudio >= m.options.audioQueueCapacity) {
      ++m.audioDropped;
      return false;
    }
  }
  const detail::AudioPlacement placement =
      m.timeline.placeAudio(samples.hostTime, samples.frameCount(), samples.sampleRate);
  // A block the time line does not keep is refused, but not counted as dropped.
  if (!placement.keep) return false;
  {
    std::lock_guard lock(m.mutex);
    m.jobs.push_back(AudioJob{std::move(samples), placement});
    ++m.queuedAudio;
  }
  m.wake.notify_one();
  return true;
}

void FfmpegMovieWriter::markAsFinished(MovieTrack track) {
  (track == MovieTrack::video ? impl_->videoMarked : impl_->audioMarked) = true;
}

void FfmpegMovieWriter::finishWriting(std::function<void()> completion) {
  Impl& m = *impl_;
  // A second call returns at once, and its completion never runs.
  if (m.finishing) return;
  m.finishing = true;
  // No worker means startWriting never succeeded, so the completion runs at once, on the caller's
  // thread.
  if (!m.worker.joinable()) {
    // Never started: nothing to write; the file stays as created.
    if (m.state == MovieWriterStatus::unknown) m.fail("The movie was never started");
    if (completion) completion();
    return;
  }
  {
    std::lock_guard lock(m.mutex);
    m.completion = std::move(completion);
    // The worker acts on this only once the queue is empty, so jobs queued before the request are
    // still written.
    m.finishRequested = true;
  }
  m.wake.notify_one();
}

bool FfmpegMovieWriter::hasPlayableFile() const { return impl_->playableFile; }

std::uint64_t FfmpegMovieWriter::videoFramesEncoded() const { return impl_->encoded; }
std::uint64_t FfmpegMovieWriter::videoFramesDropped() const { return impl_->videoDropped; }
std::uint64_t FfmpegMovieWriter::audioBlocksDropped() const { return impl_->audioDropped; }

// ---------------------------------------------------------------- worker

void FfmpegMovieWriter::Impl::run() {
  for (;;) {
    std::optional<Job> job;
    {
      std::unique_lock lock(mutex);
      // Wakes for a cancel, a job or a finish request. A cancel beats both, and the worker leaves
      // without finishing.
      wake.wait(lock, [&] { return cancelled || !jobs.empty() || finishRequested; });
      if (cancelled) return;
      if (jobs.empty()) break;  // finish requested and everything before it done
      job = std::move(jobs.front());
      jobs.pop_front();
    }
    // After a failure the queue is still drained, so the counts fall and nothing is kept.
    if (!failedOnWorker) {
      // Each job goes to the encoder for its type; a false result marks the worker failed.
      const bool ok = std::visit(
          [&](const auto& j) {
            if constexpr (std::is_same_v<std::decay_t<decltype(j)>, VideoJob>) {
              return encodeVideo(j);
            } else {
              return encodeAudio(j);
            }
          },
          *job);
      if (!ok) failedOnWorker = true;
    }
    // The count drops only after the job is handled, so readiness counts the job being encoded
    // against the capacity.
    std::lock_guard lock(mutex);
    (std::holds_alternative<VideoJob>(*job) ? queuedVideo : queuedAudio) -= 1;
  }
  // Reached only by a finish request with an empty queue.
  finishOnWorker();
}

// Sends one frame, or null to flush, then writes every packet the encoder has ready. AVERROR_EOF
// from the send means the encoder was already flushed; EAGAIN or EOF from the receive ends the
// loop normally.
bool FfmpegMovieWriter::Impl::sendFrame(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
  int r = avcodec_send_frame(codec, frame);
  if (r < 0 && r != AVERROR_EOF) {
    fail("Could not encode the movie: " + avError(r));
    return false;
  }
  for (;;) {
    r = avcodec_receive_packet(codec, packet.get());
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
    if (r < 0) {
      fail("Could not encode the movie: " + avError(r));
      return false;
    }
    // Packet times come in the codec's 1/sampleRate and are converted to the stream's time base.
    av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
    if (!writePacket(stream)) return false;
  }
}

bool FfmpegMovieWriter::Impl::writeVideoPacket(const detail::X264Encoder::Packet& p) {
  // av_new_packet does not release what the packet held before, so the packet is unreferenced
  // first.
  av_packet_unref(packet.get());
  if (av_new_packet(packet.get(), int(p.data.size())) < 0) {
    fail("Could not encode the movie: out of memory");
    return false;
  }
  std::memcpy(packet->data, p.data.data(), p.data.size());
  packet->pts = p.pts;
  packet->dts = p.dts;
  if (p.key) packet->flags |= AV_PKT_FLAG_KEY;
  av_packet_rescale_ts(packet.get(), {1, detail::MovieTimeline::kVideoTimeScale}, videoStream->time_base);
  return writePacket(videoStream);
}

// The packet in `packet`, into the movie; a key frame first closes the fragment before it.
bool FfmpegMovieWriter::Impl::writePacket(AVStream* stream) {
  packet->stream_index = stream->index;
  if (stream == videoStream) {
    // Example: packets K1 P P K2. K1 writes with nothing before it and sets videoSinceCut; K2
    // finds the flag set, cuts the fragment holding K1 P P, then opens the next. Audio packets
    // never cut.
    if ((packet->flags & AV_PKT_FLAG_KEY) && videoSinceCut && !cutFragment()) return false;
    videoSinceCut = true;
  }
  const int r = av_interleaved_write_frame(format, packet.get());
  if (r < 0) {
    fail("Could not write the movie: " + avError(r));
    return false;
  }
  return true;
}

bool FfmpegMovieWriter::Impl::encodeVideo(const VideoJob& job) {
  // Copies the frame's buffers if they are still shared, so the conversion writes its own.
  if (av_frame_make_writable(yuv.get()) < 0) {
    fail("Could not encode the movie: out of memory");
    return false;
  }
  // Converts the BGRA picture into the frame at the encoder's even size.
  if (!convert(*job.frame, yuv->data, yuv->linesize, yuv->width, yuv->height)) {
    fail("Could not convert the camera picture");
    return false;
  }
  if (!video->encode(yuv->data, yuv->linesize, job.ticks, videoSink)) {
    fail("Could not encode the movie");
    return false;
  }
  // Counts frames given to the encoder; their packets may come out later, through videoSink.
  ++encoded;
  return true;
}

// Converts frames, or with null data flushes what the resampler holds, into the fifo as planar
// float at the codec's rate and layout.
bool FfmpegMovieWriter::Impl::feedResampler(const std::uint8_t* data, int frames) {
  // An upper bound on the output for this input, buffered samples included; at least 1 is
  // allocated so the arrays exist on an empty flush.
  const int room = swr_get_out_samples(resampler.get(), frames);
  if (room < 0) return false;
  std::uint8_t** out = nullptr;
  if (av_samples_alloc_array_and_samples(&out, nullptr, audioCodec->ch_layout.nb_channels, std::max(room, 1),
                                         audioCodec->sample_fmt, 0) < 0) {
    fail("Could not convert the microphone sound: out of memory");
    return false;
  }
  // The input is interleaved S16 or float, so one pointer covers every channel.
  const std::uint8_t* in[1] = {data};
  const int got = swr_convert(resampler.get(), out, room, data ? in : nullptr, data ? frames : 0);
  bool ok = got >= 0;
  if (ok && got > 0) ok = av_audio_fifo_write(fifo.get(), reinterpret_cast<void**>(out), got) == got;
  // Frees the sample data first, then the array of plane pointers that was allocated with it.
  av_freep(&out[0]);
  av_freep(&out);
  if (!ok) fail("Could not convert the microphone sound");
  return ok;
}

bool FfmpegMovieWriter::Impl::encodeAudio(const AudioJob& job) {
  const AudioSamples& s = job.samples;
  // Rounds the rate, e.g. 44099.6 becomes 44100, so rates that differ by a fraction share one
  // resampler.
  const int rate = int(s.sampleRate + 0.5);
  if (!resampler || rate != resamplerRate || s.channelCount != resamplerChannels || s.isFloat() != resamplerFloat) {
    if (resampler && !feedResampler(nullptr, 0)) return false;  // keep what the old one held
    AVChannelLayout in{};
    av_channel_layout_default(&in, int(s.channelCount));
    SwrContext* swr = nullptr;
    const int r = swr_alloc_set_opts2(&swr, &audioCodec->ch_layout, audioCodec->sample_fmt, audioCodec->sample_rate,
                                      &in, s.isFloat() ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S16, rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    resampler.reset(swr);
    if (r < 0 || !swr || swr_init(swr) < 0) {
      fail("Could not convert the microphone sound");
      return false;
    }
    resamplerRate = rate;
    resamplerChannels = s.channelCount;
    resamplerFloat = s.isFloat();
  }
  if (!audioPtsSet) {
    const std::int64_t offset = job.placement.anchorOffset.value_or(0);
    // anchorOffset is in nanoseconds; e.g. 0.25 s at 48 kHz gives 12000 samples.
    const std::int64_t first = av_rescale(offset, audioCodec->sample_rate, 1'000'000'000);
    // A fragmented movie has no edit list to hide the encoder's priming: readers play it, so
    // the sound lands where it belongs only when its packets start that much earlier. Where
    // that would be before the movie's start, the sound's first moments give way instead.
    const std::int64_t priming = std::max(0, audioCodec->initial_padding);
    // With a priming of 1024: a first block 12000 samples in starts at pts 12000 and skips
    // nothing, while one at 0 starts at pts 1024, and its first 1024 samples are dropped.
    audioPts = std::max(first, priming);
    audioSkip = audioPts - first;
    audioPtsSet = true;
  }
  const std::size_t bytesPerValue = s.isFloat() ? sizeof(float) : sizeof(std::int16_t);
  const std::size_t frameBytes = bytesPerValue * s.channelCount;
  // The time line's silence goes in before the block as zero bytes in the block's own format, so
  // it is resampled along with the block.
  if (job.placement.silenceFrames > 0) {
    std::vector<std::uint8_t> zeros(job.placement.silenceFrames * frameBytes, 0);
    if (!feedResampler(zeros.data(), int(job.placement.silenceFrames))) return false;
  }
  // skipFrames leading frames were dropped by the time line and are passed over by byte offset in
  // the interleaved data.
  const std::size_t frames = s.frameCount() - job.placement.skipFrames;
  const auto* base = static_cast<const std::uint8_t*>(
      std::visit([](const auto& v) { return static_cast<const void*>(v.data()); }, s.samples));
  if (!feedResampler(base + job.placement.skipFrames * frameBytes, int(frames))) return false;
  // Only whole encoder frames go out now; the rest waits in the fifo for the next block or the
  // final drain.
  return drainFifo(false);
}

bool FfmpegMovieWriter::Impl::drainFifo(bool all) {
  // 1024 is used when the encoder reports no fixed frame size.
  const int frameSize = audioCodec->frame_size > 0 ? audioCodec->frame_size : 1024;
  // The priming skip is taken from the fifo first; when the fifo holds fewer samples than are
  // owed, the rest comes from later blocks.
  if (audioSkip > 0) {
    const int n = int(std::min<std::int64_t>(audioSkip, av_audio_fifo_size(fifo.get())));
    av_audio_fifo_drain(fifo.get(), n);
    audioSkip -= n;
  }
  // With all set, the final partial frame goes too: 1500 samples at 1024 a frame go out as 1024,
  // then 476.
  while (av_audio_fifo_size(fifo.get()) >= frameSize || (all && av_audio_fifo_size(fifo.get()) > 0)) {
    const int n = std::min(frameSize, av_audio_fifo_size(fifo.get()));
    av_frame_unref(audioFrame.get());
    audioFrame->nb_samples = n;
    audioFrame->format = audioCodec->sample_fmt;
    audioFrame->sample_rate = audioCodec->sample_rate;
    if (av_channel_layout_copy(&audioFrame->ch_layout, &audioCodec->ch_layout) < 0 ||
        av_frame_get_buffer(audioFrame.get(), 0) < 0) {
      fail("Could not encode the sound: out of memory");
      return false;
    }
    if (av_audio_fifo_read(fifo.get(), reinterpret_cast<void**>(audioFrame->data), n) != n) {
      fail("Could not encode the sound");
      return false;
    }
    // pts advances by the samples sent, so audio times run on without gaps in 1/sampleRate.
    audioFrame->pts = audioPts;
    audioPts += n;
    if (!sendFrame(audioCodec.get(), audioStream, audioFrame.get())) return false;
  }
  return true;
}

// Everything before the key frame to come becomes one fragment, on disk before the next one.
bool FfmpegMovieWriter::Impl::cutFragment() {
  // A null packet to the interleaver flushes what it holds; a null packet to av_write_frame then
  // makes the frag_custom muxer write the fragment.
  int r = av_interleaved_write_frame(format, nullptr);
  if (r >= 0) r = av_write_frame(format, nullptr);
  if (r >= 0) {
    avio_flush(io);
    r = io->error;
  }
  if (r < 0) {
    fail("Could not write the movie: " + avError(r));
    return false;
  }
  // Everything up to here is whole, so a later failure truncates the file to this point.
  committedEnd = avio_tell(io);
  videoSinceCut = false;
  return true;
}

// After a failure: the file is cut back to its last whole fragment, or removed when no
// fragment reached it.
void FfmpegMovieWriter::Impl::keepWhatWasWritten() {
  // The file is kept only when at least one fragment lies past the header and both the truncation
  // and the sync succeed; otherwise it is removed.
  if (committedEnd > headerEnd && ::ftruncate(fd, committedEnd) == 0 && ::fsync(fd) == 0) {
    playableFile = true;
    return;
  }
  ::unlink(path.c_str());
}

// Flushes video, then audio (the resampler, the fifo's remainder and the encoder), writes the
// trailer, flushes and syncs. Any failure skips the remaining steps and falls back to
// keepWhatWasWritten.
void FfmpegMovieWriter::Impl::finishOnWorker() {
  bool ok = !failedOnWorker;
  if (ok && video && !video->flush(videoSink)) {
    fail("Could not encode the movie");
    ok = false;
  }
  if (ok && audioCodec) {
    if (resampler) ok = feedResampler(nullptr, 0);
    if (ok) ok = drainFifo(true);
    if (ok) ok = sendFrame(audioCodec.get(), audioStream, nullptr);
  }
  if (ok) {
    const int r = av_write_trailer(format);
    if (r < 0) {
      fail("Could not finish the movie: " + avError(r));
      ok = false;
    }
  }
  // Flushed in every case; a write error found here fails a finish that had gone well.
  avio_flush(io);
  if (ok && io->error < 0) {
    fail("Could not write the movie: " + avError(io->error));
    ok = false;
  }
  // On disk before anyone moves it.
  if (ok && ::fsync(fd) != 0) {
    fail(std::string("Could not write the movie: ") + std::strerror(errno));
    ok = false;
  }
  if (ok) {
    playableFile = true;
  } else {
    keepWhatWasWritten();
  }
  ::close(fd);
  // Marked closed, so the destructor does not close it again.
  fd = -1;
  // On failure, fail() has already set the state to failed.
  if (ok) state = MovieWriterStatus::completed;
  std::function<void()> done;
  {
    std::lock_guard lock(mutex);
    // Taken under the lock, since finishWriting stored it there.
    done = std::move(completion);
  }
  // Last: the completion may release the writer.
  if (done) done();
}

}  // namespace cw
