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

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr double kPanelTargetMs = 300;
constexpr double kResidentTargetMB = 80;
constexpr auto kMapTimeout = 30s;
constexpr auto kQuitTimeout = 5s;
constexpr auto kXvfbStartTimeout = 10s;
constexpr unsigned kSidePanelWidth = 248;
constexpr unsigned kSidePanelHeight = 36;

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

// Waits up to `timeout` for `pid` to end; true when it has.
bool reap(pid_t pid, Clock::duration timeout, int* status = nullptr) {
  const auto deadline = Clock::now() + timeout;
  int s = 0;
  while (::waitpid(pid, &s, WNOHANG) == 0) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  if (status) *status = s;
  return true;
}

void stop(pid_t pid) {
  ::kill(pid, SIGTERM);
  if (!reap(pid, kQuitTimeout)) {
    ::kill(pid, SIGKILL);
    reap(pid, kQuitTimeout);
  }
}

// An Xvfb of this program's own on the first free display.
class Xvfb {
 public:
  Xvfb() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      const std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    const auto deadline = Clock::now() + kXvfbStartTimeout;
    while (Clock::now() < deadline) {
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char c = 0;
      if (::read(fds[0], &c, 1) != 1) break;
      if (c == '\n') {
        display_ = ":" + number;
        break;
      }
      number += c;
    }
    ::close(fds[0]);
  }
  ~Xvfb() {
    if (pid_ > 0) stop(pid_);
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  // Empty when the server did not come up.
  [[nodiscard]] const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

class XWatch {
 public:
  explicit XWatch(const std::string& display) {
    conn_ = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(conn_)) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(conn_, root_, XCB_CW_EVENT_MASK, &mask);
    const char name[] = "_NET_WM_PID";
    auto* atom = xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, sizeof name - 1, name), nullptr);
    if (atom) netWmPid_ = atom->atom;
    std::free(atom);
    xcb_flush(conn_);
    ok_ = netWmPid_ != XCB_ATOM_NONE;
  }
  ~XWatch() { xcb_disconnect(conn_); }
  XWatch(const XWatch&) = delete;
  XWatch& operator=(const XWatch&) = delete;

  [[nodiscard]] bool ok() const { return ok_; }

  // Waits for a top-level window of `pid` that is not a side panel to be mapped; the time
  // it was seen, or nothing when `pid` ended or the time ran out.
  std::optional<Clock::time_point> waitForPanel(pid_t pid, Clock::time_point deadline) {
    while (Clock::now() < deadline) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(conn_)) {
        const bool map = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
        const xcb_window_t window = map ? reinterpret_cast<xcb_map_notify_event_t*>(event)->window : 0;
        std::free(event);
        if (map && isPanelOf(window, pid)) return Clock::now();
      }
      if (::waitpid(pid, nullptr, WNOHANG) != 0) return std::nullopt;
      pollfd p{xcb_get_file_descriptor(conn_), POLLIN, 0};
      ::poll(&p, 1, 5);
    }
    return std::nullopt;
  }

  // Reads and drops what the server sent meanwhile.
  void drain() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(conn_)) std::free(event);
  }

 private:
  bool isPanelOf(xcb_window_t window, pid_t pid) {
    auto* prop = xcb_get_property_reply(
        conn_, xcb_get_property(conn_, 0, window, netWmPid_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    const bool ours = prop && xcb_get_property_value_length(prop) == 4 &&
                      *static_cast<std::uint32_t*>(xcb_get_property_value(prop)) == std::uint32_t(pid);
    std::free(prop);
    if (!ours) return false;
    auto* geometry = xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, window), nullptr);
    const bool panel = geometry && geometry->width > 1 &&
                       !(geometry->width == kSidePanelWidth && geometry->height == kSidePanelHeight);
    std::free(geometry);
    return panel;
  }

  xcb_connection_t* conn_ = nullptr;
  xcb_window_t root_ = 0;
  xcb_atom_t netWmPid_ = XCB_ATOM_NONE;
  bool ok_ = false;
};

// Resident memory of `pid` in MB; 0 when unreadable.
double residentMB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  return 0;
}

std::optional<Run> runOnce(const Options& options, const std::string& display, XWatch& x, int index) {
  char pattern[] = "/tmp/cw-app-startup-XXXXXX";
  if (!::mkdtemp(pattern)) return std::nullopt;
  const fs::path dir(pattern);
  const fs::path home = dir / "home", config = dir / "config", runtime = dir / "runtime";
  fs::create_directories(home);
  fs::create_directories(config / "cuewright");
  fs::create_directory(runtime);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  // No update check: the run stays off the network.
  std::ofstream(config / "cuewright" / "preferences.json") << R"({"cw.autoCheckUpdates": false})";
  const std::string log = (dir / "app.log").string();

  x.drain();
  const Clock::time_point launched = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::unsetenv("QT_QPA_PLATFORM");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("CUEWRIGHT_CAMERA_HOUSING");
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execl(options.app.c_str(), options.app.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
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
  std::error_code ec;
  fs::remove_all(dir, ec);
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--runs") options.runs = std::max(1, std::atoi(argv[i + 1]));
    else if (flag == "--settle") options.settleSeconds = std::max(0.0, std::atof(argv[i + 1]));
    else if (flag == "--app") options.app = argv[i + 1];
    else {
      std::fprintf(stderr, "usage: %s [--runs N] [--settle SECONDS] [--app PATH]\n", argv[0]);
      return 2;
    }
  }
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
