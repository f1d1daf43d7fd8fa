// The built application under an Xvfb of its own, for the benchmarks that start it as a user
// does: the server on a free display (found with -displayfd), a watch for the app's
// teleprompter panel being mapped (its one top-level window that is not a 248 x 36 side
// panel, seen through xcb's MapNotify on the root window), resident memory from /proc, and
// an end through SIGTERM.
//
//   Xvfb xvfb;                                  // display() empty when it did not start
//   XWatch x(xvfb.display());
//   x.drain(); launch(); x.waitForPanel(pid, Clock::now() + 30s);
//   residentMB(pid); stop(pid);
//   AppSandbox sandbox("cw-app-startup", prefsJson);   // folders of the launch's own
//   const pid_t pid = sandbox.launch(app, xvfb.display());
//
// One thread.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace cw::bench {

using Clock = std::chrono::steady_clock;

inline constexpr auto kQuitTimeout = std::chrono::seconds(5);
inline constexpr auto kXvfbStartTimeout = std::chrono::seconds(10);
inline constexpr unsigned kSidePanelWidth = 248;
inline constexpr unsigned kSidePanelHeight = 36;

// Waits up to `timeout` for `pid` to end; true when it has.
inline bool reap(pid_t pid, Clock::duration timeout, int* status = nullptr) {
  const auto deadline = Clock::now() + timeout;
  int s = 0;
  while (::waitpid(pid, &s, WNOHANG) == 0) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (status) *status = s;
  return true;
}

inline void stop(pid_t pid) {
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
  [[nodiscard]] pid_t pid() const { return pid_; }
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

// A kB line of /proc/PID/status (VmRSS, VmHWM ...) in MB; 0 when unreadable.
inline double statusMB(pid_t pid, const char* key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  const std::string prefix = std::string(key) + ":";
  for (std::string line; std::getline(status, line);)
    if (line.rfind(prefix, 0) == 0) return std::strtod(line.c_str() + prefix.size(), nullptr) / 1024.0;
  return 0;
}

// Resident memory of `pid` in MB; 0 when unreadable.
inline double residentMB(pid_t pid) { return statusMB(pid, "VmRSS"); }

// A home, configuration folder and runtime folder of one launch's own under /tmp, with the
// given preferences, so the app neither reads nor writes the user's; removed with the object.
class AppSandbox {
 public:
  AppSandbox(const std::string& prefix, const std::string& preferencesJson) {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) return;
    dir_ = pattern;
    std::filesystem::create_directories(home());
    std::filesystem::create_directories(config() / "cuewright");
    std::filesystem::create_directory(runtime());
    std::filesystem::permissions(runtime(), std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    std::ofstream(config() / "cuewright" / "preferences.json") << preferencesJson;
  }
  ~AppSandbox() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  AppSandbox(const AppSandbox&) = delete;
  AppSandbox& operator=(const AppSandbox&) = delete;

  [[nodiscard]] bool ok() const { return !dir_.empty(); }
  [[nodiscard]] std::filesystem::path home() const { return dir_ / "home"; }
  [[nodiscard]] std::filesystem::path config() const { return dir_ / "config"; }
  [[nodiscard]] std::filesystem::path runtime() const { return dir_ / "runtime"; }
  // The app's standard output and error.
  [[nodiscard]] std::filesystem::path log() const { return dir_ / "app.log"; }

  // Starts `app` on `display` in the sandbox, `environment` set beside its folders; -1 when
  // it could not fork.
  [[nodiscard]] pid_t launch(const std::string& app, const std::string& display,
                             const std::vector<std::pair<std::string, std::string>>& environment = {}) const {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("HOME", home().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime().c_str(), 1);
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    ::unsetenv("QT_QPA_PLATFORM");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("CUEWRIGHT_CAMERA_HOUSING");
    const int out = ::open(log().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execl(app.c_str(), app.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }

 private:
  std::filesystem::path dir_;
};

// Reads "--flag value" pairs: each flag's handler takes its value. False, after the usage line
// on standard error, for an unknown flag or a flag without a value.
inline bool parseFlags(int argc, char** argv,
                       const std::vector<std::pair<std::string, std::function<void(const char*)>>>& flags,
                       const char* usage) {
  bool ok = argc % 2 == 1;
  for (int i = 1; ok && i + 1 < argc; i += 2) {
    ok = false;
    for (const auto& [flag, take] : flags)
      if (flag == argv[i]) take(argv[i + 1]), ok = true;
  }
  if (!ok) std::fprintf(stderr, "usage: %s %s\n", argv[0], usage);
  return ok;
}

}  // namespace cw::bench
