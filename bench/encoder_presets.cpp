// The writer's x264 preset by measured quality: camera-like frames (sensor noise, drifting
// gradients, hard edges) written by the real movie writer at its w x h x 6 bits a second with
// ultrafast, superfast and veryfast, each movie compared with its source by ffmpeg (PSNR and
// SSIM of the decoded yuv420p against the source converted to BT.709 limited range, as the
// writer converts it). The rule it checks: the fastest preset within 0.5 dB of veryfast at each
// size and rate, in luma PSNR and in the planes' average (the chroma planes have a ceiling of
// their own, near 45 dB, from the two RGB-to-YUV conversions' chroma siting), and what
// FfmpegMovieWriter::presetFor picks there.
//
//   build/bench/encoder_presets            # the table; exit status 1 when presetFor disagrees
//   build/bench/encoder_presets 2          # seconds of frames a case (default 2)
//   build/bench/encoder_presets 1 100      # and bits a pixel-second (100: the comparison's ceiling)
//
// The process is held to two cores, as the writer runs beside the rest of the frame path;
// "cpu ms/frame" is every thread's CPU time over the frames written.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "bench/detail/CameraLikeFrames.h"
#include "bench/detail/TwoCores.h"
#include "platform/media/FfmpegMovieWriter.h"

namespace {

using namespace cw;

constexpr double kToleranceDb = 0.5;
const char* const kPresets[] = {"ultrafast", "superfast", "veryfast"};  // fastest first

struct Case {
  int width, height, fps;
};

struct Measure {
  double psnrY = 0, psnrAverage = 0, ssim = 0, cpuMsPerFrame = 0, megabits = 0;
  std::uint64_t encoded = 0, dropped = 0;
  std::string error;
};

std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}

double number(const std::string& text, const std::regex& pattern) {
  std::smatch m;
  return std::regex_search(text, m, pattern) ? std::atof(m[1].str().c_str()) : 0;
}

double gBitsPerPixelSecond = 6;

Measure measure(const std::vector<std::shared_ptr<PixelBuffer>>& frames, const Case& c, const char* preset,
                const std::filesystem::path& source, const std::filesystem::path& movie) {
  Measure out;
  FfmpegMovieWriter::Options options;
  options.preset = preset;
  std::filesystem::remove(movie);
  auto writer = FfmpegMovieWriter::create(movie, out.error, options);
  if (!writer) return out;
  writer->addVideoInput({c.width, c.height, std::int64_t(double(c.width) * c.height * gBitsPerPixelSecond), c.fps});
  if (!writer->startWriting()) {
    out.error = writer->errorDescription();
    return out;
  }
  const HostTime t0 = hostTimeNow();
  writer->startSession(t0);
  const double cpu0 = bench::processCpuSeconds();
  for (std::size_t i = 0; i < frames.size(); ++i) {
    while (!writer->isReadyForMoreMediaData(MovieTrack::video)) std::this_thread::sleep_for(std::chrono::microseconds(200));
    writer->appendVideo(frames[i], t0 + HostTime(i) * 1'000'000'000 / c.fps);
  }
  std::promise<void> done;
  writer->finishWriting([&] { done.set_value(); });
  done.get_future().wait();
  out.cpuMsPerFrame = (bench::processCpuSeconds() - cpu0) * 1e3 / double(frames.size());
  out.encoded = writer->videoFramesEncoded();
  out.dropped = writer->videoFramesDropped();
  writer.reset();
  out.megabits = double(std::filesystem::file_size(movie)) * 8 / 1e6 / (double(frames.size()) / c.fps);

  const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
  const std::string command =
      "ffmpeg -hide_banner -nostats -i '" + movie.string() + "' -f rawvideo -pix_fmt bgra -s " + size + " -r " +
      std::to_string(c.fps) + " -i '" + source.string() +
      "' -lavfi \"[1:v]scale=out_color_matrix=bt709:out_range=tv,format=yuv420p,split[r1][r2];"
      "[0:v]format=yuv420p[d];[d][r1]psnr[p];[p][r2]ssim\" -f null - 2>&1";
  const std::string report = run(command);
  out.psnrY = number(report, std::regex(R"(PSNR y:([0-9.]+))"));
  out.psnrAverage = number(report, std::regex(R"(PSNR y:.* average:([0-9.]+))"));
  out.ssim = number(report, std::regex(R"(SSIM Y:([0-9.]+))"));
  if (out.psnrAverage == 0) out.error = "ffmpeg gave no PSNR: " + report.substr(report.size() > 400 ? report.size() - 400 : 0);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  bench::pinToTwoCores();
  const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
  if (argc > 2) gBitsPerPixelSecond = std::atof(argv[2]);
  const Case cases[] = {{1920, 1080, 60}, {1920, 1080, 30}, {1280, 720, 60}, {1280, 720, 30}, {960, 540, 30}, {640, 480, 30}};
  char folderTemplate[] = "/tmp/cw-encoder-presets-XXXXXX";
  if (!::mkdtemp(folderTemplate)) return 2;
  const std::filesystem::path folder = folderTemplate;
  int disagreements = 0;

  std::printf("%-10s %4s %8s  %-9s %8s %9s %7s %8s %6s %8s\n", "size", "fps", "Mbit/s", "preset", "PSNR Y", "PSNR avg",
              "SSIM Y", "cpu ms", "Mbit", "avg vs veryfast");
  for (const Case& c : cases) {
    const int count = std::max(1, int(seconds * c.fps));
    const auto frames = bench::cameraLikeFrames(c.width, c.height, count);
    const std::filesystem::path source = folder / "source.bgra";
    {
      std::ofstream raw(source, std::ios::binary);
      for (const auto& f : frames)
        for (int y = 0; y < c.height; ++y) raw.write(reinterpret_cast<const char*>(f->row(y)), std::streamsize(c.width) * 4);
    }
    Measure results[3];
    for (int p = 0; p < 3; ++p) {
      results[p] = measure(frames, c, kPresets[p], source, folder / "movie.mov");
      if (!results[p].error.empty()) {
        std::fprintf(stderr, "%dx%d@%d %s: %s\n", c.width, c.height, c.fps, kPresets[p], results[p].error.c_str());
        return 2;
      }
    }
    const double veryfast = results[2].psnrAverage;
    const char* chosen = kPresets[2];
    for (int p = 0; p < 3; ++p)
      if (results[p].psnrAverage >= veryfast - kToleranceDb && results[p].psnrY >= results[2].psnrY - kToleranceDb) {
        chosen = kPresets[p];
        break;
      }
    for (int p = 0; p < 3; ++p) {
      const Measure& m = results[p];
      std::printf("%4dx%-5d %4d %8.1f  %-9s %8.2f %9.2f %7.4f %8.2f %6.1f %+8.2f%s%s\n", c.width, c.height, c.fps,
                  double(c.width) * c.height * gBitsPerPixelSecond / 1e6, kPresets[p], m.psnrY, m.psnrAverage, m.ssim, m.cpuMsPerFrame,
                  m.megabits, m.psnrAverage - veryfast, m.dropped ? " dropped frames" : "",
                  kPresets[p] == chosen ? "  <- fastest within 0.5 dB" : "");
    }
    const char* picked = FfmpegMovieWriter::presetFor(c.width, c.height, c.fps);
    const bool agrees = std::string(picked) == chosen;
    if (!agrees) ++disagreements;
    std::printf("%26s presetFor: %s%s\n\n", "", picked, agrees ? "" : "  (DISAGREES)");
    std::fflush(stdout);
  }
  std::filesystem::remove_all(folder);
  return disagreements ? 1 : 0;
}
