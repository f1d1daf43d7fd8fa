/*
 * Decodes the best video stream of a movie file with libavformat and libavcodec and converts each
 * picture to BGRA with libswscale into buffers from a small pool. VideoFileDecoder::open builds an
 * Impl and runs openFile; every later call forwards to that Impl. next() pulls frames through
 * decodeOne and, at the end of the stream, seeks back with seekToStart, counts a loop and decodes
 * again. Any failure is kept in Impl::error, which makes next() return none until rewind() clears
 * it.
 */
#include "platform/media/VideoFileDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/version.h>
#include <libswscale/swscale.h>
}

namespace cw {

namespace {

// The zeroed buffer keeps the text terminated within AV_ERROR_MAX_STRING_SIZE.
std::string videoFileError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Used when neither the frame nor the stream tells how long a frame lasts.
constexpr double kFallbackFrameSeconds = 1.0 / 30;

}  // namespace

// Owns every libav object of one open file; the destructor frees them in the reverse order of
// creation, and each free call takes null pointers, so an openFile that stopped halfway is cleaned
// up as well.
struct VideoFileDecoder::Impl {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwsContext* sws = nullptr;
  // The source format `sws` was built for; convert() rebuilds the scaler only when the decoder's
  // output format differs from it.
  int swsSource = AV_PIX_FMT_NONE;
  int stream = -1;
  // Copied from the stream at open; turns timestamp and duration ticks into seconds.
  AVRational timeBase{1, 1};
  // The stream's first timestamp in ticks: subtracted so frame times start at 0, and the target of
  // seekToStart.
  std::int64_t startPts = 0;
  double frameSeconds = kFallbackFrameSeconds;
  int width = 0;
  int height = 0;
  std::unique_ptr<PixelBufferPool> pool;
  bool draining = false;    // the file is read to its end; the decoder gives what it holds
  int indexInPass = 0;      // frames returned since the start or the last loop
  int loops = 0;
  std::string error;

  ~Impl() {
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }

  // Stores the message and returns false so callers can write `return fail(...)`.
  bool fail(std::string why) {
    error = std::move(why);
    return false;
  }

  bool openFile(const std::filesystem::path& file) {
    int r = avformat_open_input(&format, file.c_str(), nullptr, nullptr);
    if (r < 0) return fail("Cannot open " + file.string() + ": " + videoFileError(r));
    if ((r = avformat_find_stream_info(format, nullptr)) < 0) return fail("Cannot read " + file.string() + ": " + videoFileError(r));
    const AVCodec* decoder = nullptr;
    // Picks the video stream and its decoder together; a negative index or no decoder means
    // nothing can be played.
    stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (stream < 0 || !decoder) return fail(file.string() + " holds no video stream that can be decoded");
    AVStream* s = format->streams[stream];
    // Only the picture: every other stream's packets are dropped unread.
    for (unsigned i = 0; i < format->nb_streams; ++i)
      if (static_cast<int>(i) != stream) format->streams[i]->discard = AVDISCARD_ALL;
    width = s->codecpar->width;
    height = s->codecpar->height;
    // The size is checked before a decoder or pool is allocated for it.
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
      return fail(file.string() + ": a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                  " is not played");
    codec = avcodec_alloc_context3(decoder);
    if (!codec || avcodec_parameters_to_context(codec, s->codecpar) < 0) return fail("Cannot set up the video decoder");
    codec->thread_count = 1;  // a small picture: one thread is plenty and keeps the others free
    if ((r = avcodec_open2(codec, decoder, nullptr)) < 0) return fail("Cannot open the video decoder: " + videoFileError(r));
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    if (!packet || !frame) return fail("Out of memory");
    timeBase = s->time_base;
    // A stream without a start time is taken to start at tick 0.
    startPts = s->start_time == AV_NOPTS_VALUE ? 0 : s->start_time;
    const AVRational rate = av_guess_frame_rate(format, s, nullptr);
    // A guessed rate of 25/1 gives 0.04 s per frame; a rate with a zero or negative part keeps the
    // 1/30 s fallback.
    if (rate.num > 0 && rate.den > 0) frameSeconds = av_q2d(av_inv_q(rate));
    // Buffers of the stream's size only, four of them; convert() rejects frames of any other size.
    pool = std::make_unique<PixelBufferPool>(width, height, PixelBuffer::Backing::heap, 4);
    return true;
  }

  // 0 with a frame in `frame`; AVERROR_EOF at the end of the stream; another error.
  int decodeOne() {
    // Asks the decoder first, since it may still hold frames; EAGAIN means it wants another
    // packet. At the end of the file a null packet switches the decoder to draining, after which
    // only held frames come out and EAGAIN counts as the end.
    for (;;) {
      int r = avcodec_receive_frame(codec, frame);
      if (r != AVERROR(EAGAIN)) return r;
      if (draining) return AVERROR_EOF;
      r = av_read_frame(format, packet);
      if (r == AVERROR_EOF) {
        draining = true;
        avcodec_send_packet(codec, nullptr);
        continue;
      }
      if (r < 0) return r;
      // Packets are unreferenced after each pass so av_read_frame can refill the same packet.
      if (packet->stream_index == stream) r = avcodec_send_packet(codec, packet);
      av_packet_unref(packet);
      if (r < 0 && r != AVERROR(EAGAIN)) return r;
    }
  }

  bool seekToStart() {
    // AVSEEK_FLAG_BACKWARD lands on the keyframe at or before the start, and the flush drops
    // frames decoded from the old position so the first frame returned is from the start.
    const int r = av_seek_frame(format, stream, startPts, AVSEEK_FLAG_BACKWARD);
    if (r < 0) return fail("Cannot go back to the start of the video: " + videoFileError(r));
    avcodec_flush_buffers(codec);
    draining = false;
    indexInPass = 0;
    return true;
  }

  PixelBufferRef convert() {
    // The pool and scaler are sized for the stream's picture at open, so a frame of another size
    // is refused.
    if (frame->width != width || frame->height != height) {
      fail("The video changes its picture size");
      return nullptr;
    }
    if (!sws || swsSource != frame->format) {
      sws_freeContext(sws);
      sws = sws_getContext(width, height, static_cast<AVPixelFormat>(frame->format), width, height, AV_PIX_FMT_BGRA,
                           SWS_BILINEAR, nullptr, nullptr, nullptr);
      swsSource = sws ? frame->format : AV_PIX_FMT_NONE;
      if (!sws) {
        fail("Cannot convert the video's pictures");
        return nullptr;
      }
    }
    std::shared_ptr<PixelBuffer> out = pool->take();
    if (!out) {
      fail("Out of memory");
      return nullptr;
    }
    // BGRA is a single plane, so only plane 0 and its stride are given; the pool buffer's stride
    // may exceed width times 4.
    std::uint8_t* planes[4] = {out->mutableRow(0), nullptr, nullptr, nullptr};
    const int strides[4] = {static_cast<int>(out->stride()), 0, 0, 0};
    // sws_scale returns the height of the slice it wrote; any other count is treated as a failed
    // conversion.
    if (sws_scale(sws, frame->data, frame->linesize, 0, height, planes, strides) != height) {
      fail("Cannot convert the video's pictures");
      return nullptr;
    }
    return out;
  }

  // The frame's duration in stream ticks times the time base; the field name depends on the
  // libavutil version. Zero or unknown falls back to frameSeconds, which is positive in both of
  // its sources, so the result is always positive.
  double durationOf(const AVFrame& f) const {
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(57, 30, 100)
    const std::int64_t ticks = f.duration;
#else
    const std::int64_t ticks = f.pkt_duration;
#endif
    const double seconds = ticks > 0 ? static_cast<double>(ticks) * av_q2d(timeBase) : 0;
    return seconds > 0 ? seconds : frameSeconds;
  }

  std::optional<DecodedVideoFrame> next() {
    // A stored error stops all decoding until rewind() clears it.
    if (!error.empty()) return std::nullopt;
    int r = decodeOne();
    if (r == AVERROR_EOF) {
      // End of stream before any frame of this pass means an empty stream; seeking would otherwise
      // repeat forever.
      if (indexInPass == 0) {
        fail("The video holds no picture");
        return std::nullopt;
      }
      if (!seekToStart()) return std::nullopt;
      ++loops;
      r = decodeOne();
      if (r == AVERROR_EOF) {
        fail("The video holds no picture after going back to its start");
        return std::nullopt;
      }
    }
    if (r < 0) {
      fail("Cannot decode the video: " + videoFileError(r));
      return std::nullopt;
    }
    DecodedVideoFrame out;
    out.pixels = convert();
    const std::int64_t pts = frame->best_effort_timestamp;
    // With time base 1/90000, start 0 and pts 3003 the time is about 0.0334 s; a frame without a
    // timestamp gets its index times frameSeconds.
    out.time = pts == AV_NOPTS_VALUE ? indexInPass * frameSeconds : static_cast<double>(pts - startPts) * av_q2d(timeBase);
    out.duration = durationOf(*frame);
    out.index = indexInPass++;
    // Frees the frame's data so the next avcodec_receive_frame can fill the same frame.
    av_frame_unref(frame);
    // A failed conversion has already stored its message in `error`.
    if (!out.pixels) return std::nullopt;
    return out;
  }
};

VideoFileDecoder::VideoFileDecoder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
VideoFileDecoder::~VideoFileDecoder() = default;

// `why` is written only on failure; a null `why` just skips the message.
std::unique_ptr<VideoFileDecoder> VideoFileDecoder::open(const std::filesystem::path& file, std::string* why) {
  auto impl = std::make_unique<Impl>();
  if (!impl->openFile(file)) {
    if (why) *why = impl->error;
    return nullptr;
  }
  // The constructor is private, so std::make_unique cannot reach it and plain new is used.
  return std::unique_ptr<VideoFileDecoder>(new VideoFileDecoder(std::move(impl)));
}

int VideoFileDecoder::width() const { return impl_->width; }
int VideoFileDecoder::height() const { return impl_->height; }
std::optional<DecodedVideoFrame> VideoFileDecoder::next() { return impl_->next(); }
int VideoFileDecoder::loops() const { return impl_->loops; }
const std::string& VideoFileDecoder::error() const { return impl_->error; }

// Clears the error first so a stopped decoder can start again; a failing seek stores a new error.
// loops() is not reset.
bool VideoFileDecoder::rewind() {
  impl_->error.clear();
  return impl_->seekToStart();
}

}  // namespace cw
