// One movie writer fed a camera's worth of frames as fast as it takes them (waiting while its
// queue is full), then finished: wall and CPU time tell what the writer can sustain.
//
//   WriterFeed run = feedWriter(frames, {1920, 1080, 30, 300}, FfmpegMovieWriter::Options{});
//   if (!run.error.empty()) state.SkipWithError(run.error.c_str());
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/detail/TwoCores.h"
#include "platform/media/FfmpegMovieWriter.h"

namespace cw::bench {

struct WriterFeedSettings {
  int width = 0;
  int height = 0;
  int fps = 30;
  int count = 0;  // frames, stamped 1/fps apart
};

struct WriterFeed {
  double seconds = 0;     // from the first append until the finished file is synced
  double cpuSeconds = 0;  // every thread of the process over the same time
  std::uint64_t encoded = 0;
  std::uint64_t dropped = 0;
  std::string error;  // not empty: the writer could not be made or started
};

inline WriterFeed feedWriter(const std::vector<std::shared_ptr<PixelBuffer>>& frames, const WriterFeedSettings& s,
                             const FfmpegMovieWriter::Options& options) {
  static int run = 0;
  WriterFeed out;
  const auto file = std::filesystem::temp_directory_path() /
                    ("cw-bench-writer-" + std::to_string(::getpid()) + "-" + std::to_string(run++) + ".mov");
  auto writer = FfmpegMovieWriter::create(file, out.error, options);
  if (!writer) return out;
  writer->addVideoInput({s.width, s.height, std::int64_t(s.width) * s.height * 6, s.fps});
  if (!writer->startWriting()) {
    out.error = writer->errorDescription();
    writer.reset();
    std::filesystem::remove(file);
    return out;
  }
  const HostTime t0 = hostTimeNow();
  writer->startSession(t0);
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = processCpuSeconds();
  for (int i = 0; i < s.count; ++i) {
    while (!writer->isReadyForMoreMediaData(MovieTrack::video)) std::this_thread::sleep_for(std::chrono::microseconds(200));
    writer->appendVideo(frames[std::size_t(i) % frames.size()], t0 + HostTime(i) * 1'000'000'000 / s.fps);
  }
  std::promise<void> done;
  writer->finishWriting([&] { done.set_value(); });
  done.get_future().wait();
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  out.cpuSeconds = processCpuSeconds() - cpuStart;
  out.encoded = writer->videoFramesEncoded();
  out.dropped = writer->videoFramesDropped();
  writer.reset();
  std::filesystem::remove(file);
  return out;
}

}  // namespace cw::bench
