/*
 * Uses flock on a per-user file. acquire takes the exclusive lock and writes its process id into
 * the file, and holder reads that id only while someone keeps the lock. stopHolder uses holder
 * both to find the process to signal and to see when it has let go. The lock lasts as long as the
 * InstanceLock owns its descriptor.
 */
#include "platform/vcam/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <signal.h>

#include <cstdlib>
#include <thread>
#include <string>

#include "platform/foundation/FileIO.h"

namespace cw::vcam {

std::unique_ptr<InstanceLock> InstanceLock::acquire(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return nullptr;
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return nullptr;
  // The process id is written only after the lock is won; a failed truncate or write still returns
  // the lock.
  if (::ftruncate(fd.get(), 0) == 0) {
    const std::string pid = std::to_string(::getpid()) + "\n";
    (void)writeAll(fd.get(), pid);
  }
  return std::unique_ptr<InstanceLock>(new InstanceLock(std::move(fd)));
}

pid_t InstanceLock::holder(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) return -1;
  // Being able to take a shared lock proves there is no exclusive holder. That shared lock is
  // dropped when fd closes on return.
  if (::flock(fd.get(), LOCK_SH | LOCK_NB) == 0) return -1;  // nobody holds it
  char buf[32] = {};
  const ssize_t n = ::pread(fd.get(), buf, sizeof(buf) - 1, 0);
  if (n <= 0) return -1;
  const long pid = std::strtol(buf, nullptr, 10);
  return pid > 0 ? static_cast<pid_t>(pid) : -1;
}

bool InstanceLock::stopHolder(const std::filesystem::path& path, const std::string& executableName,
                              std::chrono::milliseconds patience) {
  const pid_t pid = holder(path);
  if (pid <= 0) return true;
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
  // Never signal a process that is not the extension (a reused process id). One whose file
  // was removed while it ran is still the extension.
  const std::string name = exe.filename().string();
  // Matching the file name behind /proc/<pid>/exe guards against signalling a process that has
  // reused the id.
  if (ec || (name != executableName && name != executableName + " (deleted)")) return false;
  ::kill(pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline) {
    if (holder(path) <= 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  // After SIGKILL, it waits up to 50 × 20 ms, one second in all, for the lock to be released.
  for (int i = 0; i < 50 && holder(path) > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return holder(path) <= 0;
}

}  // namespace cw::vcam
