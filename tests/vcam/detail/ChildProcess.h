// ChildProcess: a test's helper program started with posix_spawn, its standard output
// collected in a file, waited for with a bound, and killed when the test is done with it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace cw::test {

class ChildProcess {
 public:
  // Builds argv as the program followed by args. Standard output goes to `out` and standard error
  // to `out` plus ".err`, both truncated and created with mode 0600. posix_spawn does not search
  // PATH, so `program` must be a path.
  ChildProcess(const std::string& program, const std::vector<std::string>& args, const std::filesystem::path& out) {
    out_ = out;
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers point into the strings of `all`, which stays alive until the constructor
    // returns, after posix_spawn has copied them.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (out.string() + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // A failed spawn leaves pid_ at -1, so wait() returns -1 and kill() does nothing.
    if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  // Kills and reaps the child, waiting up to 10 s, so a test never leaves a helper running.
  ~ChildProcess() { kill(SIGKILL); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  [[nodiscard]] pid_t pid() const { return pid_; }
  void kill(int sig) {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, sig);
      // Only SIGKILL is followed by a wait, which reaps the child. For any other signal the caller
      // must call wait() itself.
      if (sig == SIGKILL) wait(std::chrono::seconds(10));
    }
  }
  // The exit code within `limit`, or -1 (still running, or killed by a signal).
  int wait(std::chrono::milliseconds limit) {
    if (pid_ <= 0) return -1;
    // The status is cached because a reaped pid cannot be waited for again.
    if (exited_) return status_;
    const auto end = std::chrono::steady_clock::now() + limit;
    // Polls with WNOHANG every 10 ms. A zero limit returns -1 at once, without polling.
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        // A child killed by a signal still counts as exited, so later kill() calls do nothing.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return status_;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }
  // Returns what the file holds at the moment of the call, which can be partial while the child
  // still runs.
  [[nodiscard]] std::string output() const { return read(out_); }
  [[nodiscard]] std::string errors() const { return read(out_.string() + ".err"); }

 private:
  static std::string read(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path out_;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = -1;
};

}  // namespace cw::test
