/*
 * Finds, creates and vets the per-user runtime folder and the folders below it. open takes its
 * path from locate, and ensureBelow walks each component of a relative path. Both run makeFolder
 * and then checked on every folder, so a folder that already existed must pass the same check as a
 * new one.
 */
#include "platform/vcam/RuntimeFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace cw::vcam {

namespace {

bool makeFolder(const std::filesystem::path& path, std::string* why) {
  // An existing entry counts as success here because checked follows and refuses a link, a
  // non-folder, another owner or a wrong mode. The umask can also trim the 0700.
  if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return true;
  if (why) *why = path.string() + ": " + std::strerror(errno);
  return false;
}

bool checked(const std::filesystem::path& path, std::string* why) {
  const FolderProblem p = RuntimeFolder::check(path, ::geteuid());
  if (p == FolderProblem::none) return true;
  if (why) *why = path.string() + ": " + RuntimeFolder::describe(p);
  return false;
}

}  // namespace

std::filesystem::path RuntimeFolder::locate(const char* xdgRuntimeDir, const std::filesystem::path& temp, uid_t uid) {
  // Only an absolute value is used; null, empty or relative values fall back. For example, uid
  // 1000 with temp /tmp gives /tmp/cuewright-1000.
  if (xdgRuntimeDir && xdgRuntimeDir[0] == '/') return std::filesystem::path(xdgRuntimeDir) / "cuewright";
  return temp / ("cuewright-" + std::to_string(uid));
}

FolderProblem RuntimeFolder::check(const std::filesystem::path& path, uid_t uid) {
  struct stat st {};
  // lstat, not stat, so a link is reported as isALink instead of being followed to its target.
  if (::lstat(path.c_str(), &st) != 0) return FolderProblem::missing;
  if (S_ISLNK(st.st_mode)) return FolderProblem::isALink;
  if (!S_ISDIR(st.st_mode)) return FolderProblem::notAFolder;
  if (st.st_uid != uid) return FolderProblem::wrongOwner;
  // Masking with 07777 keeps the setuid, setgid and sticky bits, so 01700 is refused just like
  // 0755.
  if ((st.st_mode & 07777) != 0700) return FolderProblem::wrongMode;
  return FolderProblem::none;
}

std::optional<std::filesystem::path> RuntimeFolder::open(std::string* why) {
  std::error_code ec;
  std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  if (ec) temp = "/tmp";
  const std::filesystem::path root = locate(std::getenv("XDG_RUNTIME_DIR"), temp, ::geteuid());
  if (!makeFolder(root, why) || !checked(root, why)) return std::nullopt;
  return root;
}

std::optional<std::filesystem::path> RuntimeFolder::ensureBelow(const std::filesystem::path& root,
                                                                const std::filesystem::path& relative,
                                                                std::string* why) {
  std::filesystem::path at = root;
  for (const auto& part : relative) {
    // A trailing slash yields an empty component, so "vcam/" is refused here too.
    if (part.empty() || part == "." || part == "..") {
      if (why) *why = relative.string() + ": not a plain relative path";
      return std::nullopt;
    }
    at /= part;
    if (!makeFolder(at, why) || !checked(at, why)) return std::nullopt;
  }
  return at;
}

const char* RuntimeFolder::describe(FolderProblem p) {
  switch (p) {
    case FolderProblem::none: return "fine";
    case FolderProblem::missing: return "missing";
    case FolderProblem::notAFolder: return "not a folder";
    case FolderProblem::isALink: return "a symbolic link";
    case FolderProblem::wrongOwner: return "owned by another user";
    case FolderProblem::wrongMode: return "not mode 0700";
    case FolderProblem::cannotCreate: return "cannot be created";
  }
  return "refused";
}

}  // namespace cw::vcam
