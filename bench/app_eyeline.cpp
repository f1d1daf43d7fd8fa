// The application's own cost with the eyeline on: the built `cuewright` on an Xvfb of its own
// (a fresh HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR), its preferences holding only the eyeline
// on, camera enhancement on with the studio preset's values, and 1080p at 30 frames a second;
// the camera a synthetic one serving MJPEG (CUEWRIGHT_CAMERA=synthetic-mjpeg:..., decoded on
// the capture thread as a webcam's frames are). No recording, no virtual camera, no hands-free
// listening. Once the panel is mapped and the camera has opened, it settles, then for the
// measured seconds: CPU as a share of one core (the process's utime + stime from
// /proc/PID/stat), by thread name beside it; resident memory sampled every 100 ms (VmRSS:
// steady = median of the samples, and their maximum) and VmHWM (the peak since launch). The
// X server's CPU for the same seconds is printed apart (it draws the app's windows; not the
// app's own). Targets: at most 15 % of one core, 100 MB resident.
//
// Faked: only the camera (its frames are ready-made MJPEG: no sensor, no USB transfer).
//
//   taskset -c 4,5 app_eyeline [--seconds 20] [--settle 5] [--camera VALUE] [--app PATH]
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/capture/enhancement/CameraPreset.h"
#include "bench/detail/XvfbRun.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace cw::bench;

constexpr double kCpuTargetPercent = 15;
constexpr double kResidentTargetMB = 100;
constexpr auto kMapTimeout = 30s;
constexpr auto kCameraTimeout = 30s;
constexpr auto kSampleInterval = 100ms;

struct Options {
  double seconds = 20;
  double settleSeconds = 5;
  std::string camera = "synthetic-mjpeg:Bench Cam=1920x1080@1-30";
  std::string app = CW_CUEWRIGHT_PATH;
};

// utime + stime of a process or thread (/proc/.../stat), seconds.
double cpuSeconds(const fs::path& stat) {
  std::ifstream in(stat);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const auto close = text.rfind(')');  // the name may hold spaces
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::strtod(field.c_str(), nullptr);
    if (i == 15) {
      stime = std::strtod(field.c_str(), nullptr);
      break;
    }
  }
  return (utime + stime) / double(sysconf(_SC_CLK_TCK));
}

double processCpu(pid_t pid) { return cpuSeconds("/proc/" + std::to_string(pid) + "/stat"); }

// CPU seconds so far of each thread, by thread id, with its name.
std::map<long, std::pair<std::string, double>> threadCpu(pid_t pid) {
  std::map<long, std::pair<std::string, double>> out;
  std::error_code ec;
  for (const auto& t : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream comm(t.path() / "comm");
    std::string name;
    std::getline(comm, name);
    out[std::stol(t.path().filename().string())] = {name, cpuSeconds(t.path() / "stat")};
  }
  return out;
}

bool logHas(const fs::path& log, const std::string& text) {
  std::ifstream in(log);
  const std::string all((std::istreambuf_iterator<char>(in)), {});
  return all.find(text) != std::string::npos;
}

void printLog(const fs::path& log) {
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) std::printf("  %s\n", line.c_str());
}

std::string preferences() {
  const cw::EnhancementValues studio = *cw::presetValues(cw::CameraPreset::studio);
  char text[1024];
  std::snprintf(text, sizeof text,
                R"({"cw.autoCheckUpdates": false, "cw.eyelineEnabled": true, "cw.cam.enabled": true,)"
                R"( "cw.cam.preset": "%s", "cw.cam.brightness": %.17g, "cw.cam.contrast": %.17g,)"
                R"( "cw.cam.saturation": %.17g, "cw.cam.temperature": %.17g, "cw.cam.skinSmoothing": %.17g,)"
                R"( "cw.cam.sharpening": %.17g, "cw.cam.vignette": %.17g, "cw.rec.qualityID": "1080p", "cw.rec.fps": 30})",
                std::string(cw::rawValue(cw::CameraPreset::studio)).c_str(), studio.brightness, studio.contrast,
                studio.saturation, studio.temperature, studio.skinSmoothing, studio.sharpening, studio.vignette);
  return text;
}

int run(const Options& options) {
  Xvfb xvfb;
  if (xvfb.display().empty()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  XWatch x(xvfb.display());
  if (!x.ok()) {
    std::fprintf(stderr, "cannot watch display %s\n", xvfb.display().c_str());
    return 1;
  }
  const AppSandbox sandbox("cw-app-eyeline", preferences());
  if (!sandbox.ok()) return 1;
  const fs::path log = sandbox.log();

  x.drain();
  const Clock::time_point launched = Clock::now();
  const pid_t pid = sandbox.launch(options.app, xvfb.display(), {{"CUEWRIGHT_CAMERA", options.camera}});
  int status = 1;
  if (pid > 0) {
    bool cameraOpen = false;
    if (x.waitForPanel(pid, launched + kMapTimeout)) {
      const auto deadline = Clock::now() + kCameraTimeout;
      while (!(cameraOpen = logHas(log, "\" opened")) && Clock::now() < deadline && ::waitpid(pid, nullptr, WNOHANG) == 0)
        std::this_thread::sleep_for(50ms);
    }
    if (!cameraOpen) {
      std::printf("no panel or no open camera; the app's output:\n");
      printLog(log);
    } else {
      std::this_thread::sleep_for(std::chrono::duration<double>(options.settleSeconds));
      x.drain();
      double load[3] = {0, 0, 0};
      ::getloadavg(load, 3);
      const auto threads0 = threadCpu(pid);
      const double cpu0 = processCpu(pid), xvfb0 = processCpu(xvfb.pid());
      const Clock::time_point start = Clock::now();
      std::vector<double> resident;
      while (Clock::now() - start < std::chrono::duration<double>(options.seconds)) {
        std::this_thread::sleep_for(kSampleInterval);
        resident.push_back(statusMB(pid, "VmRSS"));
        x.drain();
      }
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      const double cpu = processCpu(pid) - cpu0, xvfbCpu = processCpu(xvfb.pid()) - xvfb0;
      const auto threads1 = threadCpu(pid);
      const double peak = statusMB(pid, "VmHWM");
      std::vector<double> sorted = resident;
      std::sort(sorted.begin(), sorted.end());
      const double steady = sorted.empty() ? 0 : sorted[sorted.size() / 2];
      const double sampledMax = sorted.empty() ? 0 : sorted.back();

      std::map<std::string, double> byName;
      for (const auto& [tid, t] : threads1) {
        const auto before = threads0.find(tid);
        byName[t.first] += t.second - (before == threads0.end() ? 0 : before->second.second);
      }
      std::printf("%s, camera %s, eyeline on, studio enhancement, 1080p30; load %.2f %.2f %.2f\n",
                  options.app.c_str(), options.camera.c_str(), load[0], load[1], load[2]);
      std::printf("over %.1f s after %.1f s to settle:\n", seconds, options.settleSeconds);
      std::printf("  CPU %.1f %% of one core (target at most %.0f %%: %s)\n", 100 * cpu / seconds, kCpuTargetPercent,
                  100 * cpu / seconds <= kCpuTargetPercent ? "met" : "missed");
      std::printf("  resident: steady %.1f MB (median of %zu samples, max %.1f), peak %.1f MB (VmHWM) (target %.0f MB: %s)\n",
                  steady, resident.size(), sampledMax, peak, kResidentTargetMB,
                  std::max(steady, peak) <= kResidentTargetMB ? "met" : "missed");
      std::printf("  by thread, %% of one core:\n");
      std::vector<std::pair<double, std::string>> ranked;
      for (const auto& [name, s] : byName) ranked.push_back({s, name});
      std::sort(ranked.rbegin(), ranked.rend());
      for (const auto& [s, name] : ranked)
        if (100 * s / seconds >= 0.05) std::printf("    %-18s %5.1f\n", name.c_str(), 100 * s / seconds);
      std::printf("  the X server (not the app's own): %.1f %% of one core\n", 100 * xvfbCpu / seconds);
      status = byName.count("cw-camera") && byName["cw-camera"] > 0 ? 0 : 1;
      if (status) std::printf("the camera's thread did not run: the eyeline showed no camera\n");
    }
    stop(pid);
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parseFlags(argc, argv,
                  {{"--seconds", [&](const char* v) { options.seconds = std::max(1.0, std::atof(v)); }},
                   {"--settle", [&](const char* v) { options.settleSeconds = std::max(0.0, std::atof(v)); }},
                   {"--camera", [&](const char* v) { options.camera = v; }},
                   {"--app", [&](const char* v) { options.app = v; }}},
                  "[--seconds S] [--settle S] [--camera VALUE] [--app PATH]"))
    return 2;
  return run(options);
}
