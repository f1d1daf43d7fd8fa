// A private PulseAudio daemon for a test, in a scratch folder of its own: a null output
// "cwtest" (48 kHz stereo; its monitor "cwtest.monitor" records what is played into it) and a
// null source "cwmic" (44.1 kHz mono) standing in for a microphone. Stopped with the object.
// Test thread only.
//
//   PulseAudioDaemon daemon(audio.path("pulse"));
//   if (!daemon.installed()) GTEST_SKIP() << "no PulseAudio daemon";
//   ASSERT_TRUE(daemon.start());
//   PulseAudioInput input({.server = daemon.server()});
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace cw::test {

class PulseAudioDaemon {
 public:
  static constexpr const char* kProgram = "/usr/bin/pulseaudio";
  static constexpr const char* kOutput = "cwtest";
  static constexpr const char* kMonitor = "cwtest.monitor";
  static constexpr const char* kMicrophone = "cwmic";

  explicit PulseAudioDaemon(std::string folder) : folder_(std::move(folder)), socket_(folder_ + "/native") {}
  ~PulseAudioDaemon() { stop(); }
  PulseAudioDaemon(const PulseAudioDaemon&) = delete;
  PulseAudioDaemon& operator=(const PulseAudioDaemon&) = delete;

  [[nodiscard]] static bool installed() { return ::access(kProgram, X_OK) == 0; }
  [[nodiscard]] std::string server() const { return "unix:" + socket_; }

  // Starts the daemon and waits (at most 10 s) until its socket takes connections.
  bool start() {
    std::filesystem::create_directories(folder_);
    ::chmod(folder_.c_str(), 0700);
    std::vector<std::string> argv{kProgram, "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "-L",
                                  std::string("module-null-sink sink_name=") + kOutput + " rate=48000 channels=2", "-L",
                                  std::string("module-null-source source_name=") + kMicrophone + " rate=44100 channels=1",
                                  "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket_};
    std::vector<std::string> env{"HOME=" + folder_, "XDG_RUNTIME_DIR=" + folder_, "XDG_CONFIG_HOME=" + folder_,
                                 "PATH=/usr/bin:/bin"};
    std::vector<char*> args, envp;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      pid_ = -1;
      return false;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!acceptsConnections() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return acceptsConnections();
  }

  // The socket's file appears at bind(), before the daemon listens: a client then is refused.
  [[nodiscard]] bool acceptsConnections() const {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socket_.copy(address.sun_path, sizeof address.sun_path - 1);
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
  }

  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  std::string folder_;
  std::string socket_;
  pid_t pid_ = -1;
};

}  // namespace cw::test
