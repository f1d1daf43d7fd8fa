// InstanceLock: one running extension per user: an exclusive lock on a file in the runtime
// folder's vcam/, held for the life of the process, with the holder's process id written in
// it (deactivation stops that process).
//
//   auto lock = InstanceLock::acquire(vcamFolder / "com.orbelfin.cuewright.CameraExtension.lock");
//   if (!lock) return 0;            // another instance runs
//
// Any thread; never blocks (the lock is tried, not waited for).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/vcam/UniqueFd.h"

namespace cw::vcam {

class InstanceLock {
 public:
  // Null when another process holds the lock or the file cannot be opened.
  [[nodiscard]] static std::unique_ptr<InstanceLock> acquire(const std::filesystem::path& path);
  // The process holding the lock at `path`, or -1 when none does.
  [[nodiscard]] static pid_t holder(const std::filesystem::path& path);
  // Asks the holder to end (SIGTERM) when its executable is named `executableName`, waits up
  // to `patience` for the lock to be free, then kills it. True when nobody holds it after.
  static bool stopHolder(const std::filesystem::path& path, const std::string& executableName,
                         std::chrono::milliseconds patience);

 private:
  explicit InstanceLock(UniqueFd fd) : fd_(std::move(fd)) {}
  UniqueFd fd_;
};

}  // namespace cw::vcam
