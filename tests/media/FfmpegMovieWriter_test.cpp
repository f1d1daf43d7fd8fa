/*
 * Tests FfmpegMovieWriter from end to end: each test creates a writer on a path, adds inputs,
 * calls startWriting and startSession, and appends frames and sound while polling
 * isReadyForMoreMediaData. It then marks both tracks finished and waits for finishWriting's
 * completion. The resulting file is judged by ffprobe, an ffmpeg decode and, where installed,
 * GStreamer. Frames carry a painted marker index, so the first decoded picture shows which frame
 * became the movie's first. Other tests cover a full disk on a small tmpfs, an overflowing queue,
 * refused timestamps and inputs, which paths may be opened, thread names and the preset choice.
 */
#include "platform/media/FfmpegMovieWriter.h"

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/media/WavFile.h"
#include "tests/fakes/AudioFixtures.h"
#include "tests/fakes/MarkerFrames.h"
#include "tests/fakes/MovieReaders.h"
#include "tests/fakes/TmpfsMount.h"
#include "tests/fakes/ToolOutput.h"

namespace cw {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// One second in HostTime units (the tests count host time in nanoseconds), so at 30 fps a frame
// period is 1,000,000,000 / 30 = 33,333,333 after integer division.
constexpr HostTime kSecond = 1'000'000'000;

// A fresh directory under the system temp folder for one test; it and everything in it are removed
// when the object goes out of scope.
class MovieScratch {
 public:
  MovieScratch() {
    // mkdtemp rewrites the six trailing X characters in place, so it needs the string's own
    // writable buffer rather than a copy.
    std::string pattern = (fs::temp_directory_path() / "cw-movie-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
  }
  ~MovieScratch() {
    // The error_code overload never throws, so a failed removal cannot throw out of the
    // destructor.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Only joins the name to the directory; nothing is created.
  [[nodiscard]] fs::path path(const std::string& name) const { return dir_ / name; }

 private:
  fs::path dir_;
};

// Waits, bounded, until the writer takes more of `track`.
bool waitReady(const MovieWriter& w, MovieTrack track) {
  // 20000 tries with a 1 ms sleep between them give up after at least about 20 s; the caller then
  // sees false.
  for (int i = 0; i < 20000; ++i) {
    if (w.isReadyForMoreMediaData(track)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Both tracks are marked finished even when only video was added. The promise sits in a shared_ptr
// copied into the callback, so the callback still has a live promise if it runs after a 120 s
// timeout has returned false.
bool finishAndWait(MovieWriter& w) {
  w.markAsFinished(MovieTrack::video);
  w.markAsFinished(MovieTrack::audio);
  auto done = std::make_shared<std::promise<void>>();
  auto future = done->get_future();
  w.finishWriting([done] { done->set_value(); });
  return future.wait_for(std::chrono::seconds(120)) == std::future_status::ready;
}

// The host time stored on the buffer is separate from the time passed to appendVideo; most tests
// pass 0 here.
std::shared_ptr<const PixelBuffer> markerFrame(int width, int height, std::uint32_t index, HostTime t) {
  auto frame = PixelBuffer::make(width, height);
  test::paintMarkerFrame(*frame, index);
  frame->setHostTime(t);
  return frame;
}

// EXPECT rather than ASSERT, so the result is returned either way and callers check it themselves.
json probe(const fs::path& file) {
  json info = test::probeMovie(file);
  EXPECT_TRUE(info.is_object()) << "ffprobe cannot read " << file;
  return info;
}

const json* streamOf(const json& info, const std::string& type) { return test::movieStream(info, type); }

// ffprobe gives numbers such as start_time and duration as strings; a missing key becomes "nan",
// and std::stod turns that into NaN, so any comparison against it fails instead of throwing.
double number(const json& s, const char* key) { return std::stod(s.value(key, std::string("nan"))); }

// The first decoded picture's luma plane.
std::optional<std::uint32_t> firstFrameIndex(const fs::path& file, int width, int height) {
  // Decodes only the first picture as 8-bit gray raw video on stdout: one byte per pixel and rows
  // of exactly width bytes, which is why the stride passed below is width.
  const test::ToolResult r = test::runTool(
      {"ffmpeg", "-v", "error", "-i", file, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", "-"});
  // Any other size, such as a scaled picture or a failed decode, yields no index; a 640x480
  // picture must be exactly 307,200 bytes.
  if (r.status != 0 || r.out.size() != std::size_t(width) * std::size_t(height)) return std::nullopt;
  return test::readMarkerIndex(reinterpret_cast<const std::uint8_t*>(r.out.data()), width, height,
                               std::size_t(width));
}

struct Clip {
  int frames;     // delivered by the camera; the first is not written, as in a recording
  int width, height, fps;
};

// A camera and a microphone delivering in time order: speech at 48 kHz starting half a second
// before the first written frame, in 1024-frame blocks.
fs::path recordClip(const MovieScratch& scratch, const Clip& clip, const WavFile& mic, std::string& error) {
  const fs::path file = scratch.path("clip.mov");
  auto writer = FfmpegMovieWriter::create(file, error);
  if (!writer) return {};
  EXPECT_TRUE(writer->addVideoInput({clip.width, clip.height, std::int64_t(clip.width) * clip.height * 6, clip.fps}));
  EXPECT_TRUE(writer->addAudioInput({}));
  EXPECT_TRUE(writer->startWriting()) << writer->errorDescription();
  EXPECT_EQ(writer->status(), MovieWriterStatus::writing);

  const HostTime t0 = 1000 * kSecond;
  const HostTime framePeriod = kSecond / clip.fps;
  // The first written frame is frame 1, at t0 + framePeriod, so the microphone starts half a
  // second before it: at 30 fps, t0 + 33,333,333 - 500,000,000.
  const HostTime audioStart = t0 + framePeriod - kSecond / 2;
  std::size_t audioFrame = 0;
  const std::size_t audioFrames = mic.frameCount();
  // Sample f's time is f * 1e9 / sampleRate after audioStart; at 48 kHz one 1024-sample block
  // spans 21,333,333 ns.
  auto audioTime = [&](std::size_t f) { return audioStart + HostTime(double(f) * kSecond / mic.sampleRate); };

  // Audio and video are interleaved by time, as live capture delivers them: every block starting
  // at or before a frame's time goes in before that frame.
  for (int i = 0; i < clip.frames; ++i) {
    const HostTime t = t0 + i * framePeriod;
    // Sound up to this frame's time first.
    while (audioFrame < audioFrames && audioTime(audioFrame) <= t) {
      // The last block takes whatever samples remain, so it may be shorter than 1024.
      const std::size_t n = std::min<std::size_t>(1024, audioFrames - audioFrame);
      AudioSamples block = AudioSamples::fromFloat(std::span(mic.samples).subspan(audioFrame, n), 1, mic.sampleRate,
                                                   audioTime(audioFrame));
      // For frames 0 and 1 the sound is appended before startSession without waiting for
      // readiness. That covers the whole half second from audioStart to the first written frame,
      // which the probe later expects to be absent.
      if (i > 1) {
        EXPECT_TRUE(waitReady(*writer, MovieTrack::audio));
      }
      // The result is not checked, because the pre-session blocks are meant to be refused.
      writer->appendAudio(std::move(block));
      audioFrame += n;
    }
    if (i == 0) continue;  // the frame that set the writer up
    // The session starts at frame 1's time, so that frame becomes the movie's zero.
    if (i == 1) writer->startSession(t);
    EXPECT_TRUE(waitReady(*writer, MovieTrack::video));
    PixelBufferPool* pool = writer->pixelBufferPool();
    // A null pool, or a pool with no free buffer, leaves buffer null; the loop then stops after
    // recording the failure.
    auto buffer = pool ? pool->take() : nullptr;
    EXPECT_TRUE(buffer);
    if (!buffer) break;
    test::paintMarkerFrame(*buffer, std::uint32_t(i));
    EXPECT_TRUE(writer->appendVideo(std::move(buffer), t));
  }
  EXPECT_TRUE(finishAndWait(*writer));
  EXPECT_EQ(writer->status(), MovieWriterStatus::completed) << writer->errorDescription();
  // One fewer than clip.frames, because frame 0 is never appended.
  EXPECT_EQ(writer->videoFramesEncoded(), std::uint64_t(clip.frames - 1));
  return file;
}

TEST(FfmpegMovieWriter, writesAQuickTimeMovieWithH264AndAacThatFfprobeAccepts) {
  test::AudioFixtures audio;
  const std::string speech = audio.speak("mic", "Recording a short clip for the movie writer");
  const std::string mic48k = audio.path("mic48k.wav");
  // sox resamples the speech to 48 kHz mono 32-bit float and pads two seconds of silence at its
  // end.
  audio.sox({speech, "-r", "48000", "-c", "1", "-e", "floating-point", "-b", "32", mic48k, "pad", "0", "2"});
  const WavReadResult wav = readWavFile(mic48k);
  ASSERT_TRUE(wav.file);

  MovieScratch scratch;
  // 46 camera frames at 30 fps: 45 are written, 1.5 s of video.
  const Clip clip{46, 640, 480, 30};
  std::string error;
  const fs::path file = recordClip(scratch, clip, *wav.file, error);
  ASSERT_FALSE(file.empty()) << error;

  struct stat st{};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The movie file is created with owner-only read and write permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const json info = probe(file);
  ASSERT_FALSE(info.is_discarded());
  // "qt  " is the QuickTime brand; an MP4 would carry another.
  EXPECT_EQ(info["format"]["tags"].value("major_brand", ""), "qt  ");
  const json* v = streamOf(info, "video");
  const json* a = streamOf(info, "audio");
  ASSERT_TRUE(v && a) << info.dump();
  EXPECT_EQ(v->value("codec_name", ""), "h264");
  // ultrafast uses none of Main's or High's tools, and x264 signals the smallest profile that fits.
  EXPECT_EQ(v->value("profile", ""), "Constrained Baseline");
  EXPECT_EQ(v->value("pix_fmt", ""), "yuv420p");
  EXPECT_EQ(v->value("codec_tag_string", ""), "avc1");
  EXPECT_EQ(v->value("width", 0), clip.width);
  EXPECT_EQ(v->value("height", 0), clip.height);
  EXPECT_EQ(v->value("color_space", ""), "bt709");
  EXPECT_EQ(v->value("nb_read_frames", ""), std::to_string(clip.frames - 1));
  EXPECT_EQ(a->value("codec_name", ""), "aac");
  EXPECT_EQ(a->value("profile", ""), "LC");
  // The 48 kHz microphone comes out at 44.1 kHz.
  EXPECT_EQ(a->value("sample_rate", ""), "44100");
  EXPECT_EQ(a->value("channels", 0), 1);
  // The half second of sound before the first frame is not in the file.
  EXPECT_GE(number(*a, "start_time"), number(*v, "start_time")) << a->dump();

  // -xerror makes ffmpeg stop at the first decoding error; with -v error, any error text at all
  // fails the check.
  const test::ToolResult decode = test::runTool({"ffmpeg", "-v", "error", "-xerror", "-i", file, "-f", "null", "-"});
  EXPECT_EQ(decode.status, 0);
  EXPECT_EQ(decode.err, "");
  // The first picture in the file carries marker 1, so frame 0 was dropped as intended.
  EXPECT_EQ(firstFrameIndex(file, clip.width, clip.height), 1u);

  // A second reader of its own: GStreamer plays it and decodes every picture.
  if (!test::haveGStreamer()) GTEST_SKIP() << "GStreamer's tools, qtdemux or its FFmpeg decoders are not installed";
  EXPECT_EQ(test::gstreamerPlays(file), "");
  EXPECT_EQ(test::gstreamerVideoFrames(file, clip.width, clip.height), std::size_t(clip.frames - 1));
}

// A camera picture that costs what a real one does to encode: the index blocks and noise.
std::shared_ptr<PixelBuffer> noisyMarkerFrame(PixelBufferPool& pool, std::uint32_t index, std::mt19937& random) {
  auto frame = pool.take();
  // Null when the pool has no free buffer.
  if (!frame) return nullptr;
  test::paintMarkerFrame(*frame, index);
  std::uniform_int_distribution<int> noise(0, 255);
  // Noise overwrites every byte of the top quarter of the rows, four bytes per pixel.
  for (int y = 0; y < frame->height() / 4; ++y) {
    std::uint8_t* row = frame->mutableRow(y);
    for (int x = 0; x < frame->width() * 4; ++x) row[x] = std::uint8_t(noise(random));
  }
  return frame;
}

// A room as a camera sees it: a gradient, hard-edged blocks, a block that moves, and sensor
// noise new in every frame.
std::shared_ptr<PixelBuffer> cameraLikeFrame(PixelBufferPool& pool, int index, std::mt19937& random) {
  auto frame = pool.take();
  if (!frame) return nullptr;
  std::uniform_int_distribution<int> noise(-6, 6);
  const int w = frame->width(), h = frame->height();
  for (int y = 0; y < h; ++y) {
    std::uint8_t* p = frame->mutableRow(y);
    for (int x = 0; x < w; ++x, p += 4) {
      // A diagonal pattern of 24-pixel cells, with one cell in five bright.
      const bool block = ((x / 24 + y / 24) % 5) == 0;
      // An 80x80 square centred vertically moves 4 pixels per frame and wraps at the width; with w
      // = 640, frame 200 is centred at x = 800 % 640 = 160.
      const bool moving = std::abs(x - (index * 4) % w) < 40 && std::abs(y - h / 2) < 40;
      // The gradient runs from 0 at the top left to about 254 at the bottom right; noise of plus
      // or minus 6 is added and the sum is clamped to 0 to 255.
      const int v = std::clamp((moving ? 40 : block ? 230 : (x + y) * 255 / (w + h)) + noise(random), 0, 255);
      p[0] = std::uint8_t(v);
      p[1] = std::uint8_t(std::clamp(v + 20 + noise(random), 0, 255));
      p[2] = std::uint8_t(255 - v);
      // The fourth byte is always 255, so the picture is opaque.
      p[3] = 255;
    }
  }
  return frame;
}

// The movie holds the bit rate it was asked for, over the whole and within a fifth over its
// second half, with a key frame every 2 s.
TEST(FfmpegMovieWriter, holdsTheAskedBitRateWithAKeyFrameEveryTwoSeconds) {
  MovieScratch scratch;
  const fs::path file = scratch.path("rate.mov");
  std::string error;
  auto writer = FfmpegMovieWriter::create(file, error);
  ASSERT_TRUE(writer) << error;
  const int width = 640, height = 480, fps = 30, seconds = 12;
  // Six bits per pixel per second: 640 * 480 * 6 = 1,843,200 bits/s.
  const std::int64_t rate = std::int64_t(width) * height * 6;
  ASSERT_TRUE(writer->addVideoInput({width, height, rate, fps}));
  ASSERT_TRUE(writer->startWriting());
  const HostTime t0 = 5 * kSecond;
  writer->startSession(t0);
  // A fixed seed makes every run encode the same pictures.
  std::mt19937 random(11);
  for (int i = 0; i < fps * seconds; ++i) {
    ASSERT_TRUE(waitReady(*writer, MovieTrack::video));
    // i * kSecond is divided by fps only after multiplying, so times never drift; frame 359 lands
    // at t0 + 11,966,666,666.
    ASSERT_TRUE(writer->appendVideo(cameraLikeFrame(*writer->pixelBufferPool(), i, random), t0 + i * kSecond / fps));
  }
  ASSERT_TRUE(finishAndWait(*writer));
  ASSERT_EQ(writer->status(), MovieWriterStatus::completed) << writer->errorDescription();

  // One CSV line per video packet: pts_time, size in bytes, and flags, where K marks a key frame.
  const test::ToolResult packets = test::runTool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                                  "packet=pts_time,size,flags", "-of", "csv=p=0", file});
  ASSERT_EQ(packets.status, 0) << packets.err;
  std::vector<double> bits;
  std::vector<double> keyTimes;
  std::istringstream lines(packets.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string time, size, flags;
    std::getline(fields, time, ',');
    std::getline(fields, size, ',');
    std::getline(fields, flags, ',');
    bits.push_back(std::stod(size) * 8);
    if (flags.find('K') != std::string::npos) keyTimes.push_back(std::stod(time));
  }
  // 12 s at 30 fps gives 360 packets, one per frame, so no frame was dropped.
  ASSERT_EQ(bits.size(), std::size_t(fps * seconds));
  // Mean bits per frame times fps, divided by the asked rate: 1.0 is on target, and 61,440 bits
  // per frame gives 61,440 * 30 / 1,843,200 = 1.0.
  const auto rateOf = [&](std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += bits[i];
    return sum * fps / double(to - from) / double(rate);
  };
  EXPECT_NEAR(rateOf(0, bits.size()), 1.0, 0.1);
  // The first seconds' excess, before the quantiser found its place, is paid back after.
  EXPECT_NEAR(rateOf(bits.size() / 2, bits.size()), 1.0, 0.2);
  // 12 s with a key frame every 2 s gives 6 key frames.
  ASSERT_EQ(keyTimes.size(), std::size_t(seconds / 2));
  // Key frames must sit exactly 2 s apart from the first one, within 1 ms.
  for (std::size_t i = 0; i < keyTimes.size(); ++i) EXPECT_NEAR(keyTimes[i] - keyTimes[0], 2.0 * double(i), 0.001);
  EXPECT_EQ(test::decodingErrors(file), "");
}

// The writer is kept in the result, so the caller can read its status and error after finishing.
struct FillResult {
  fs::path file;
  int appended = 0;      // frames the writer took
  int beforeFailure = 0;  // appended when it first reported the failure
  std::unique_ptr<FfmpegMovieWriter> writer;
};

// Writes noisy 320x240 frames at 30 fps into `file` until the writer fails (or `maxFrames`),
// then finishes it.
FillResult fillUntilFailure(const fs::path& file, int maxFrames) {
  FillResult out;
  out.file = file;
  std::string error;
  out.writer = FfmpegMovieWriter::create(file, error);
  EXPECT_TRUE(out.writer) << error;
  if (!out.writer) return out;
  FfmpegMovieWriter& w = *out.writer;
  EXPECT_TRUE(w.addVideoInput({320, 240, 320 * 240 * 6, 30}));
  if (!w.startWriting()) return out;
  const HostTime t0 = 3 * kSecond;
  w.startSession(t0);
  std::mt19937 random(7);
  // Stops at maxFrames or as soon as the status leaves writing, which is how a disk failure ends
  // the loop.
  for (int i = 0; i < maxFrames && w.status() == MovieWriterStatus::writing; ++i) {
    // The wait also ends if the writer fails while this loop is waiting, so a failure cannot spin
    // here forever.
    while (w.status() == MovieWriterStatus::writing && !w.isReadyForMoreMediaData(MovieTrack::video))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto frame = noisyMarkerFrame(*w.pixelBufferPool(), std::uint32_t(i), random);
    // Only frames the writer accepted are counted.
    if (w.appendVideo(std::move(frame), t0 + i * kSecond / 30)) ++out.appended;
  }
  out.beforeFailure = out.appended;
  EXPECT_FALSE(w.isReadyForMoreMediaData(MovieTrack::video)) << "a failed writer takes nothing more";
  // Finishing is still called after a failure, and its completion must still arrive within the
  // timeout.
  EXPECT_TRUE(finishAndWait(w));
  return out;
}

TEST(FfmpegMovieWriter, aFullDiskFailsAtOnceAndKeepsEveryFragmentBeforeItPlayable) {
  MovieScratch scratch;
  // A 640 KiB tmpfs fills within seconds of noisy 320x240 frames; the test is skipped where the
  // mount cannot be made.
  test::TmpfsMount disk(scratch.path("disk"), "size=640k,mode=0700");
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  // Up to 1800 frames, 60 s at 30 fps.
  const FillResult r = fillUntilFailure(scratch.path("disk") / "full.mov", 30 * 60);
  ASSERT_TRUE(r.writer);
  ASSERT_EQ(r.writer->status(), MovieWriterStatus::failed) << "the disk never filled";
  EXPECT_EQ(r.writer->errorDescription(), "Could not write the movie: No space left on device");
  ASSERT_TRUE(r.writer->hasPlayableFile());
  ASSERT_TRUE(fs::exists(r.file));

  // Whole fragments (one from each key frame), nothing torn.
  const json info = probe(r.file);
  ASSERT_TRUE(info.is_object());
  EXPECT_EQ(info["format"]["tags"].value("major_brand", ""), "qt  ");
  const json* v = streamOf(info, "video");
  ASSERT_TRUE(v);
  const int frames = std::stoi(v->value("nb_read_frames", std::string("0")));
  // With a key frame every 2 s at 30 fps, one whole fragment is 60 frames.
  EXPECT_GE(frames, 60) << "at least the first fragment";
  EXPECT_LT(frames, r.appended) << "the fragment the disk could not take is cut off";
  // A torn last fragment would claim frames it does not hold.
  EXPECT_NEAR(number(info["format"], "duration"), frames / 30.0, 0.05);
  EXPECT_EQ(test::decodingErrors(r.file), "");
  // The fill loop starts at marker 0, and the file must begin with it.
  EXPECT_EQ(firstFrameIndex(r.file, 320, 240), 0u);
  if (!test::haveGStreamer()) GTEST_SKIP() << "GStreamer's tools, qtdemux or its FFmpeg decoders are not installed";
  EXPECT_EQ(test::gstreamerPlays(r.file), "");
  EXPECT_EQ(test::gstreamerVideoFrames(r.file, 320, 240), std::size_t(frames));
}

TEST(FfmpegMovieWriter, aDiskFullBeforeTheFirstFragmentLeavesNoFile) {
  MovieScratch scratch;
  // 16 KiB fills before the first 60-frame fragment can be written.
  test::TmpfsMount disk(scratch.path("disk"), "size=16k,mode=0700");
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  const FillResult r = fillUntilFailure(scratch.path("disk") / "tiny.mov", 30 * 60);
  ASSERT_TRUE(r.writer);
  EXPECT_EQ(r.writer->status(), MovieWriterStatus::failed);
  EXPECT_FALSE(r.writer->hasPlayableFile());
  // The writer removes the file rather than leave one that would not play.
  EXPECT_FALSE(fs::exists(r.file)) << "nothing of it would play";
}

TEST(FfmpegMovieWriter, keepsTheFirstSizeAndScalesLaterFramesToIt) {
  MovieScratch scratch;
  const fs::path file = scratch.path("sizes.mov");
  std::string error;
  auto writer = FfmpegMovieWriter::create(file, error);
  ASSERT_TRUE(writer) << error;
  ASSERT_TRUE(writer->addVideoInput({320, 240, 320 * 240 * 6, 30}));
  ASSERT_TRUE(writer->startWriting()) << writer->errorDescription();
  const HostTime t0 = 5 * kSecond;
  writer->startSession(t0);
  // The first size sets the movie's size; the others are larger, smaller, and off by one pixel in
  // each direction, all scaled to 320x240.
  const int sizes[][2] = {{320, 240}, {640, 360}, {160, 120}, {321, 241}};
  int appended = 0;
  for (int i = 0; i < 12; ++i) {
    const auto& s = sizes[i % 4];
    ASSERT_TRUE(waitReady(*writer, MovieTrack::video));
    // Markers start at 1, so the first frame can be told from an all-black picture.
    EXPECT_TRUE(writer->appendVideo(markerFrame(s[0], s[1], std::uint32_t(i + 1), 0), t0 + i * kSecond / 30));
    ++appended;
  }
  ASSERT_TRUE(finishAndWait(*writer));
  ASSERT_EQ(writer->status(), MovieWriterStatus::completed) << writer->errorDescription();

  const json info = probe(file);
  const json* v = streamOf(info, "video");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->value("width", 0), 320);
  EXPECT_EQ(v->value("height", 0), 240);
  EXPECT_EQ(v->value("nb_read_frames", ""), std::to_string(appended));
  // No audio input was added, so the file has no audio stream.
  EXPECT_EQ(streamOf(info, "audio"), nullptr);
  EXPECT_EQ(firstFrameIndex(file, 320, 240), 1u);
}

TEST(FfmpegMovieWriter, dropsFramesWhoseTimeDoesNotIncrease) {
  MovieScratch scratch;
  std::string error;
  auto writer = FfmpegMovieWriter::create(scratch.path("times.mov"), error);
  ASSERT_TRUE(writer) << error;
  ASSERT_TRUE(writer->addVideoInput({160, 120, 160 * 120 * 6, 30}));
  ASSERT_TRUE(writer->startWriting());
  const HostTime t0 = 7 * kSecond;
  writer->startSession(t0);
  // The first and third appends are refused and counted as drops: one is before the session, the
  // other repeats the previous time. That gives 2 encoded and 2 dropped.
  EXPECT_FALSE(writer->appendVideo(markerFrame(160, 120, 0, 0), t0 - 1));  // before the session
  EXPECT_TRUE(writer->appendVideo(markerFrame(160, 120, 1, 0), t0));
  EXPECT_FALSE(writer->appendVideo(markerFrame(160, 120, 2, 0), t0));  // same time
  ASSERT_TRUE(waitReady(*writer, MovieTrack::video));
  EXPECT_TRUE(writer->appendVideo(markerFrame(160, 120, 3, 0), t0 + kSecond / 30));
  ASSERT_TRUE(finishAndWait(*writer));
  EXPECT_EQ(writer->status(), MovieWriterStatus::completed);
  EXPECT_EQ(writer->videoFramesEncoded(), 2u);
  EXPECT_EQ(writer->videoFramesDropped(), 2u);
}

TEST(FfmpegMovieWriter, aFullQueueDropsFramesInsteadOfBackingUp) {
  MovieScratch scratch;
  std::string error;
  FfmpegMovieWriter::Options options;
  // A two-frame queue is filled at once by a burst of 1080p frames.
  options.videoQueueCapacity = 2;
  auto writer = FfmpegMovieWriter::create(scratch.path("burst.mov"), error, options);
  ASSERT_TRUE(writer) << error;
  ASSERT_TRUE(writer->addVideoInput({1920, 1080, 1920 * 1080 * 6, 30}));
  ASSERT_TRUE(writer->startWriting());
  const HostTime t0 = 9 * kSecond;
  writer->startSession(t0);
  // A burst far faster than any encoder: the queue fills and the rest is refused at once.
  auto frame = markerFrame(1920, 1080, 5, 0);
  int accepted = 0;
  bool sawNotReady = false;
  constexpr int kBurst = 40;
  for (int i = 0; i < kBurst; ++i) {
    if (!writer->isReadyForMoreMediaData(MovieTrack::video)) sawNotReady = true;
    if (writer->appendVideo(frame, t0 + i * kSecond / 30)) ++accepted;
  }
  EXPECT_TRUE(sawNotReady);
  EXPECT_LT(accepted, kBurst);
  // Every refused append counts as one dropped frame.
  EXPECT_EQ(writer->videoFramesDropped(), std::uint64_t(kBurst - accepted));
  ASSERT_TRUE(finishAndWait(*writer));
  EXPECT_EQ(writer->status(), MovieWriterStatus::completed);
  EXPECT_EQ(writer->videoFramesEncoded(), std::uint64_t(accepted));
}

TEST(FfmpegMovieWriter, soundBeforeTheSessionIsDroppedAndAfterItIsWritten) {
  MovieScratch scratch;
  const fs::path file = scratch.path("sound.mov");
  std::string error;
  auto writer = FfmpegMovieWriter::create(file, error);
  ASSERT_TRUE(writer) << error;
  ASSERT_TRUE(writer->addVideoInput({160, 120, 160 * 120 * 6, 30}));
  ASSERT_TRUE(writer->addAudioInput({}));
  ASSERT_TRUE(writer->startWriting());
  // 1024 stereo frames, interleaved, every sample 1000.
  const std::vector<std::int16_t> tone(1024 * 2, 1000);  // stereo 16-bit
  const HostTime t0 = 11 * kSecond;
  // Not started yet: dropped.
  EXPECT_FALSE(writer->appendAudio(AudioSamples::fromInt16(tone, 2, 48000, t0 - kSecond)));
  writer->startSession(t0);
  // Wholly before the start: dropped.
  EXPECT_FALSE(writer->appendAudio(AudioSamples::fromInt16(tone, 2, 48000, t0 - kSecond)));
  for (int i = 0; i < 30; ++i) {
    ASSERT_TRUE(waitReady(*writer, MovieTrack::video));
    EXPECT_TRUE(writer->appendVideo(markerFrame(160, 120, std::uint32_t(i), 0), t0 + i * kSecond / 30));
  }
  // One block is 1,000,000,000 * 1024 / 48000 = 21,333,333 ns.
  const HostTime block = kSecond * 1024 / 48000;
  // 47 blocks are about 1.003 s, matching the 30 video frames, which span 1 s.
  for (int i = 0; i < 47; ++i) {
    ASSERT_TRUE(waitReady(*writer, MovieTrack::audio));
    EXPECT_TRUE(writer->appendAudio(AudioSamples::fromInt16(tone, 2, 48000, t0 + i * block)));
  }
  ASSERT_TRUE(finishAndWait(*writer));
  ASSERT_EQ(writer->status(), MovieWriterStatus::completed) << writer->errorDescription();
  const json info = probe(file);
  const json* a = streamOf(info, "audio");
  ASSERT_TRUE(a);
  // Stereo input is written as one channel.
  EXPECT_EQ(a->value("channels", 0), 1);
  EXPECT_NEAR(number(*a, "duration"), 47.0 * 1024 / 48000, 0.05);
}

TEST(FfmpegMovieWriter, writesIntoTheEmptyFileReservedForIt) {
  MovieScratch scratch;
  const fs::path file = scratch.path("reserved.mov");
  { std::ofstream{file}; }
  ::chmod(file.c_str(), 0600);
  // A file that already exists but is empty, with mode 0600, is taken as reserved for the writer
  // and written into.
  std::string error;
  auto writer = FfmpegMovieWriter::create(file, error);
  ASSERT_TRUE(writer) << error;
  ASSERT_TRUE(writer->addVideoInput({160, 120, 160 * 120 * 6, 30}));
  ASSERT_TRUE(writer->startWriting()) << writer->errorDescription();
  writer->startSession(kSecond);
  EXPECT_TRUE(writer->appendVideo(markerFrame(160, 120, 1, 0), kSecond));
  ASSERT_TRUE(finishAndWait(*writer));
  EXPECT_EQ(writer->status(), MovieWriterStatus::completed) << writer->errorDescription();
  EXPECT_TRUE(writer->hasPlayableFile());
  ASSERT_NE(streamOf(probe(file), "video"), nullptr);
}

TEST(FfmpegMovieWriter, neverOpensAFileThatHoldsSomethingOrALink) {
  MovieScratch scratch;
  const fs::path existing = scratch.path("taken.mov");
  { std::ofstream(existing) << "keep"; }
  const fs::path target = scratch.path("target");
  { std::ofstream(target) << "keep"; }
  const fs::path link = scratch.path("link.mov");
  fs::create_symlink(target, link);
  // The paths are a file with content, a symlink to a file with content, and a path whose folder
  // does not exist; each must be refused with a non-empty error.
  for (const fs::path& p : {existing, link, scratch.path("missing-folder") / "a.mov"}) {
    std::string error;
    EXPECT_EQ(FfmpegMovieWriter::create(p, error), nullptr) << p;
    EXPECT_NE(error, "") << p;
  }
  // Both still hold their four bytes, "keep", so neither was truncated or written through.
  EXPECT_EQ(fs::file_size(existing), 4u);
  EXPECT_EQ(fs::file_size(target), 4u);
}

TEST(FfmpegMovieWriter, refusesBadInputsAndReportsANeverStartedMovie) {
  MovieScratch scratch;
  std::string error;
  auto writer = FfmpegMovieWriter::create(scratch.path("bad.mov"), error);
  ASSERT_TRUE(writer) << error;
  // A zero width and a zero bit rate are each refused.
  EXPECT_FALSE(writer->addVideoInput({0, 720, 1, 30}));
  EXPECT_FALSE(writer->addVideoInput({1280, 720, 0, 30}));
  EXPECT_FALSE(writer->addAudioInput({44100, 0, 128000}));
  // The pool exists only after a video input has been accepted, and it takes that input's size.
  EXPECT_EQ(writer->pixelBufferPool(), nullptr);
  EXPECT_TRUE(writer->addVideoInput({1280, 720, 1280 * 720 * 6, 60}));
  EXPECT_FALSE(writer->addVideoInput({1280, 720, 1280 * 720 * 6, 60}));  // one of each
  ASSERT_NE(writer->pixelBufferPool(), nullptr);
  EXPECT_EQ(writer->pixelBufferPool()->width(), 1280);
  EXPECT_FALSE(writer->isReadyForMoreMediaData(MovieTrack::video));  // not writing yet
  bool called = false;
  // Finishing a writer that never started calls the completion before returning and leaves the
  // status failed.
  writer->finishWriting([&] { called = true; });
  EXPECT_TRUE(called);
  EXPECT_EQ(writer->status(), MovieWriterStatus::failed);
  EXPECT_NE(writer->errorDescription(), "");
}

TEST(FfmpegMovieWriter, theCompletionMayLetTheLastOwnerGo) {
  MovieScratch scratch;
  const fs::path file = scratch.path("owner.mov");
  std::string error;
  // The unique_ptr from create becomes a shared_ptr, so the callback can hold a share of
  // ownership.
  std::shared_ptr<FfmpegMovieWriter> writer = FfmpegMovieWriter::create(file, error);
  ASSERT_TRUE(writer) << error;
  ASSERT_TRUE(writer->addVideoInput({160, 120, 160 * 120 * 6, 30}));
  ASSERT_TRUE(writer->startWriting());
  writer->startSession(kSecond);
  EXPECT_TRUE(writer->appendVideo(markerFrame(160, 120, 1, 0), kSecond));
  auto released = std::make_shared<std::promise<MovieWriterStatus>>();
  auto future = released->get_future();
  MovieWriter* raw = writer.get();
  raw->finishWriting([holder = writer, released]() mutable {
    const MovieWriterStatus s = holder->status();
    holder.reset();  // the last owner: the writer goes on its own thread
    released->set_value(s);
  });
  // From here the callback's copy is the only owner, so the writer is destroyed inside its own
  // completion.
  writer.reset();
  ASSERT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_EQ(future.get(), MovieWriterStatus::completed);
  const json info = probe(file);
  ASSERT_NE(streamOf(info, "video"), nullptr);
  EXPECT_EQ(streamOf(info, "video")->value("nb_read_frames", ""), "1");
}

// The names of this process's threads, as a profile (top -H, /proc) shows them.
std::vector<std::string> threadNames() {
  std::vector<std::string> names;
  for (const auto& t : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(t.path() / "comm");
    std::string name;
    if (std::getline(comm, name)) names.push_back(name);
  }
  return names;
}

// A profile tells x264's work from the writer's caller's: its threads carry a name of their
// own, whichever thread started the writing, and that thread keeps its name.
TEST(FfmpegMovieWriter, x264sThreadsCarryANameOfTheirOwn) {
  MovieScratch scratch;
  std::string error;
  FfmpegMovieWriter::Options options;
  // Two encoder threads, so x264 starts threads of its own.
  options.encoderThreads = 2;
  auto writer = FfmpegMovieWriter::create(scratch.path("names.mov"), error, options);
  ASSERT_TRUE(writer) << error;
  ASSERT_TRUE(writer->addVideoInput({320, 240, 320 * 240 * 6, 30}));
  std::string callerAfter;
  std::vector<std::string> names;
  std::thread caller([&] {
    // "cw-test-caller" fits within the 16 bytes, including the terminating zero, that pthread
    // names allow.
    pthread_setname_np(pthread_self(), "cw-test-caller");
    ASSERT_TRUE(writer->startWriting()) << writer->errorDescription();
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    callerAfter = name;
    names = threadNames();
  });
  caller.join();
  EXPECT_EQ(callerAfter, "cw-test-caller");
  // On Linux a new thread takes its creator's name, so a count of exactly one shows the encoder's
  // threads did not keep the caller's name.
  EXPECT_EQ(std::count(names.begin(), names.end(), "cw-test-caller"), 1);
  EXPECT_GE(std::count(names.begin(), names.end(), FfmpegMovieWriter::kEncoderThreadName), 1);
  writer->startSession(kSecond);
  EXPECT_TRUE(writer->appendVideo(markerFrame(320, 240, 1, 0), kSecond));
  ASSERT_TRUE(finishAndWait(*writer));
  EXPECT_EQ(writer->status(), MovieWriterStatus::completed) << writer->errorDescription();
}

// The preset measured fastest within 0.5 dB of veryfast at each size and rate.
TEST(FfmpegMovieWriter, presetBySizeAndRate) {
  struct Case {
    int w, h, fps;
    const char* preset;
  } cases[] = {
      {640, 480, 30, "ultrafast"},   {960, 540, 30, "ultrafast"},   {1280, 720, 30, "ultrafast"},
      {1280, 720, 60, "ultrafast"},  {1920, 1080, 30, "ultrafast"}, {1920, 1080, 60, "ultrafast"},
  };
  // Every listed size and rate, from 640x480 at 30 fps to 1920x1080 at 60 fps, must map to
  // ultrafast.
  for (const Case& c : cases)
    EXPECT_STREQ(FfmpegMovieWriter::presetFor(c.w, c.h, c.fps), c.preset) << c.w << "x" << c.h << "@" << c.fps;
}

}  // namespace
}  // namespace cw
