/*
 * Chooses and checks the per-user folder for files shared between one user's processes.
 * userRuntimeFolder only builds a path and touches no files. ensurePrivateFolder creates the
 * folder when it is missing, then checks it through a single descriptor, returning a reason or an
 * empty string.
 */
#include "platform/foundation/UserRuntimeFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace cw {

std::filesystem::path userRuntimeFolder() { return userRuntimeFolder(std::getenv("XDG_RUNTIME_DIR")); }

std::filesystem::path userRuntimeFolder(const char* xdgRuntimeDir) {
  // Example: "/run/user/1000" gives "/run/user/1000/cuewright"; "run" or "" falls through to the
  // temporary folder.
  if (xdgRuntimeDir && xdgRuntimeDir[0] == '/') return std::filesystem::path(xdgRuntimeDir) / "cuewright";
  std::error_code ec;
  std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  if (ec) temp = "/tmp";
  // The uid in the name keeps users apart in a shared temporary folder.
  return temp / ("cuewright-" + std::to_string(::geteuid()));
}

std::string ensurePrivateFolder(const std::filesystem::path& folder) {
  const std::string name = folder.string();
  const bool made = ::mkdir(name.c_str(), 0700) == 0;
  // EEXIST: an existing folder goes through the same checks as a new one.
  if (!made && errno != EEXIST) return "cannot make " + name + ": " + std::strerror(errno);
  // O_NOFOLLOW: a link in the folder's place is refused, not followed.
  const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // Saved because lstat below may overwrite errno.
    const int err = errno;
    struct stat link {};
    // Opening with O_NOFOLLOW fails on a link; lstat tells that case apart for the message.
    if (::lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) return name + " is a link, not a folder of its own";
    return name + " is not a folder of its own: " + std::strerror(err);
  }
  // The umask may have taken bits from a folder just made.
  if (made) ::fchmod(fd, 0700);
  struct stat st {};
  // fstat on the opened descriptor checks the very folder that was opened, whatever the name
  // points to afterwards.
  const bool statted = ::fstat(fd, &st) == 0;
  ::close(fd);
  if (!statted) return "cannot read " + name + ": " + std::strerror(errno);
  if (st.st_uid != ::geteuid()) return name + " belongs to another user";
  // The 07777 mask keeps the special bits, so 1700 and 0750 are refused alike; only exactly 0700
  // passes.
  if ((st.st_mode & 07777) != 0700) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
    return name + " has mode " + mode + ", not 0700";
  }
  return {};
}

}  // namespace cw
