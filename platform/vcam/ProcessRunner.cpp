/*
 * Runs helper programs without a shell, resolving bare names through findProgram against the
 * absolute folders of PATH. runTool spawns the program with standard input from /dev/null and both
 * outputs on one pipe. It reads that pipe until end-of-file or the deadline, then reaps the child,
 * killing it once the deadline passes. spawnDetached forks twice, so the program runs in a new
 * session and is not our child. It learns whether execve succeeded through a close-on-exec status
 * pipe. argvOf and waitFor serve both.
 */
#include "platform/vcam/ProcessRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/vcam/UniqueFd.h"

extern char** environ;

namespace cw::vcam {

namespace {

// Builds an execve-style argument vector: the program path, then `args`, then a null end. The
// pointers point into `storage`, which must outlive the result and stay unchanged. Example:
// "/bin/ls" with {"-l"} gives {"/bin/ls", "-l", nullptr}.
std::vector<char*> argvOf(const std::string& program, const std::vector<std::string>& args,
                          std::vector<std::string>& storage) {
  storage.clear();
  storage.push_back(program);
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  return argv;
}

// Waits for `pid` through signal interruptions. Gives its exit code, or -1 when waitpid fails or a
// signal ended the process.
int waitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::optional<std::filesystem::path> findProgram(const std::filesystem::path& program, const char* searchPath) {
  if (program.empty()) return std::nullopt;
  // A name with a slash, relative or not, is used as given and never searched.
  if (program.string().find('/') != std::string::npos) return program;
  // Only absolute folders: an empty or relative entry of PATH would be the current folder.
  const std::string folders = searchPath ? searchPath : "";
  std::size_t from = 0;
  // The `<=` lets the entry after a trailing colon be visited too. Example: "/usr/bin::bin" yields
  // "/usr/bin", "" and "bin", and only the first is absolute. A null or empty searchPath yields
  // one empty entry, which is skipped. When no colon is left, end becomes the string size and from
  // moves past it, which ends the loop.
  while (from <= folders.size()) {
    const std::size_t end = std::min(folders.find(':', from), folders.size());
    const std::filesystem::path folder = folders.substr(from, end - from);
    from = end + 1;
    if (!folder.is_absolute()) continue;
    const std::filesystem::path candidate = folder / program;
    struct stat st {};
    // The candidate must be a regular file this process may execute; a folder of that name is
    // passed over.
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return std::nullopt;
}

ToolRun runTool(const std::filesystem::path& name, const std::vector<std::string>& args,
                std::chrono::milliseconds timeout, std::size_t maxOutput) {
  ToolRun run;
  const auto found = findProgram(name, std::getenv("PATH"));
  if (!found) {
    run.error = name.string() + ": not found on PATH";
    return run;
  }
  const std::filesystem::path& program = *found;
  int pipeFds[2];
  // Close-on-exec keeps the read end out of the child. dup2 onto 1 and 2 clears that flag on the
  // copies, so only those reach the program.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    run.error = std::string("pipe: ") + std::strerror(errno);
    return run;
  }
  UniqueFd readEnd(pipeFds[0]);
  UniqueFd writeEnd(pipeFds[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), 1);
  posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), 2);
  std::vector<std::string> storage;
  std::vector<char*> argv = argvOf(program.string(), args, storage);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops its writer right after spawning. Otherwise the pipe would always have a
  // writer and read would never return end-of-file.
  writeEnd.reset();
  if (rc != 0) {
    run.error = std::strerror(rc);
    return run;
  }
  run.started = true;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  char buffer[16384];
  for (;;) {
    // The time left is recomputed on each pass, so signals and many small reads together still
    // keep to one deadline.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.timedOut = true;
      break;
    }
    pollfd p{readEnd.get(), POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      run.timedOut = true;
      break;
    }
    const ssize_t n = ::read(readEnd.get(), buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // every writer closed: the program ended (or closed its outputs)
    // Bytes beyond maxOutput are read and discarded so the program can keep writing. Example: with
    // maxOutput 10, 8 bytes held and 5 read, room is 2 and only 2 are kept.
    const std::size_t room = maxOutput > run.output.size() ? maxOutput - run.output.size() : 0;
    run.output.append(buffer, std::min(room, static_cast<std::size_t>(n)));
  }
  if (run.timedOut) {
    ::kill(pid, SIGKILL);
    waitFor(pid);
    return run;
  }
  // The outputs closed; the program may still be finishing: wait the rest of the time-out.
  for (;;) {
    int status = 0;
    // WNOHANG is polled every 2 ms until the deadline. A waitpid error other than EINTR returns
    // with exitStatus still -1.
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return run;
    }
    if (done < 0 && errno != EINTR) return run;
    if (std::chrono::steady_clock::now() >= deadline) {
      run.timedOut = true;
      ::kill(pid, SIGKILL);
      waitFor(pid);
      return run;
    }
    ::usleep(2000);
  }
}

bool spawnDetached(const std::filesystem::path& name, const std::vector<std::string>& args, std::string* why) {
  const auto found = findProgram(name, std::getenv("PATH"));
  if (!found) {
    if (why) *why = name.string() + ": not found on PATH";
    return false;
  }
  const std::filesystem::path& program = *found;
  std::vector<std::string> storage;
  std::vector<char*> argv = argvOf(program.string(), args, storage);
  const std::string path = program.string();
  // The status pipe reports whether execve failed. On success, execve closes the close-on-exec
  // write end and the parent reads end-of-file. On failure, the grandchild writes its errno.
  int status[2];
  if (::pipe2(status, O_CLOEXEC) != 0) {
    if (why) *why = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  // Only async-signal-safe calls between fork and exec: everything is prepared above.
  const pid_t first = ::fork();
  if (first < 0) {
    ::close(status[0]);
    ::close(status[1]);
    if (why) *why = std::string("fork: ") + std::strerror(errno);
    return false;
  }
  if (first == 0) {
    ::close(status[0]);
    ::setsid();
    // The first child, already a session leader through setsid, forks again and exits at once, so
    // the grandchild is not our child.
    const pid_t second = ::fork();
    if (second != 0) ::_exit(second < 0 ? 1 : 0);
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    ::execve(path.c_str(), argv.data(), environ);
    const int err = errno;
    [[maybe_unused]] const ssize_t n = ::write(status[1], &err, sizeof(err));
    ::_exit(127);
  }
  ::close(status[1]);
  // This reaps the intermediate process. The read below then waits until the grandchild has either
  // exec'd or written its error.
  waitFor(first);
  int err = 0;
  ssize_t n;
  do {
    n = ::read(status[0], &err, sizeof(err));
  } while (n < 0 && errno == EINTR);
  ::close(status[0]);
  // Only a read of a full errno counts as failure; zero bytes means execve succeeded.
  if (n == static_cast<ssize_t>(sizeof(err))) {
    if (why) *why = path + ": " + std::strerror(err);
    return false;
  }
  return true;
}

}  // namespace cw::vcam
