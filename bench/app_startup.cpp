// Start-up time and resident memory of the built application, as a user starts it: the real
// `cuewright` on an Xvfb of its own (a free display, found with -displayfd), a fresh HOME,
// XDG_CONFIG_HOME and XDG_RUNTIME_DIR for every run. The time runs from launch until the X
// server maps the teleprompter panel (the app's one top-level window that is not a 248 x 36
// side panel), seen through xcb's MapNotify on the root window. The resident memory is VmRSS
// from /proc/PID/status after the app has settled in manual mode; then SIGTERM ends it.
// Prints each run and the medians. Targets: panel within 300 ms, under 80 MB resident.
//
//   app_startup [--runs N] [--settle SECONDS] [--app PATH]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/detail/XvfbRun.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace cw::bench;

constexpr double kPanelTargetMs = 300;
constexpr double kResidentTargetMB = 80;
constexpr auto kMapTimeout = 30s;

struct Options {
  int runs = 5;
  double settleSeconds = 3;
  std::string app = CW_CUEWRIGHT_PATH;
};

struct Run {
  double panelMs = 0;
  double residentMB = 0;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::optional<Run> runOnce(const Options& options, const std::string& display, XWatch& x, int index) {
  // No update check: the run stays off the network.
  const AppSandbox sandbox("cw-app-startup", R"({"cw.autoCheckUpdates": false})");
  if (!sandbox.ok()) return std::nullopt;
  const std::string log = sandbox.log().string();

  x.drain();
  const Clock::time_point launched = Clock::now();
  const pid_t pid = sandbox.launch(options.app, display);
  std::optional<Run> run;
  if (pid > 0) {
    if (auto mapped = x.waitForPanel(pid, launched + kMapTimeout)) {
      std::this_thread::sleep_for(std::chrono::duration<double>(options.settleSeconds));
      x.drain();
      run = Run{std::chrono::duration<double, std::milli>(*mapped - launched).count(), residentMB(pid)};
    }
    stop(pid);
  }
  if (run) {
    std::printf("run %d: panel mapped after %.1f ms, VmRSS %.1f MB\n", index, run->panelMs, run->residentMB);
  } else {
    std::printf("run %d: no teleprompter panel within %lld s; the app's output:\n", index,
                static_cast<long long>(kMapTimeout.count()));
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) std::printf("  %s\n", line.c_str());
  }
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parseFlags(argc, argv,
                  {{"--runs", [&](const char* v) { options.runs = std::max(1, std::atoi(v)); }},
                   {"--settle", [&](const char* v) { options.settleSeconds = std::max(0.0, std::atof(v)); }},
                   {"--app", [&](const char* v) { options.app = v; }}},
                  "[--runs N] [--settle SECONDS] [--app PATH]"))
    return 2;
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
  std::printf("%s on %s, %d runs, %.1f s to settle\n", options.app.c_str(), xvfb.display().c_str(), options.runs,
              options.settleSeconds);
  std::vector<double> panel, resident;
  for (int i = 1; i <= options.runs; ++i) {
    if (auto run = runOnce(options, xvfb.display(), x, i)) {
      panel.push_back(run->panelMs);
      resident.push_back(run->residentMB);
    }
  }
  if (panel.size() != std::size_t(options.runs)) {
    std::printf("%zu of %d runs measured\n", panel.size(), options.runs);
    return 1;
  }
  const double panelMedian = median(panel), residentMedian = median(resident);
  std::printf("median: panel mapped after %.1f ms (target %.0f ms: %s), VmRSS %.1f MB in manual mode (target %.0f MB: %s)\n",
              panelMedian, kPanelTargetMs, panelMedian <= kPanelTargetMs ? "met" : "missed", residentMedian,
              kResidentTargetMB, residentMedian < kResidentTargetMB ? "met" : "missed");
  return 0;
}
