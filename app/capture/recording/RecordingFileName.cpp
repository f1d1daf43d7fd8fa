/*
 * Formats the dated recording name and reserves a file for it. Each candidate (the plain name,
 * then "_2", "_3" and on) is skipped when alsoAvoid holds any entry of that name. Otherwise it is
 * created with O_EXCL in the folder, and the first success becomes the path. The time_point
 * overload converts to local time and formats through the tm overload.
 */
#include "app/capture/recording/RecordingFileName.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace cw {

namespace {

constexpr int kMaxSuffix = 100000;

bool takenIn(const std::filesystem::path& folder, const std::string& name) {
  // With an empty alsoAvoid there is nothing to pass over. symlink_status does not follow links,
  // so a dangling link counts as taken. A status error other than not-found reports another type,
  // so it counts as taken too.
  if (folder.empty()) return false;
  std::error_code ec;
  return std::filesystem::symlink_status(folder / name, ec).type() != std::filesystem::file_type::not_found;
}

// n of 1 keeps the name; n of 5 turns "a.mov" into "a_5.mov".
std::string candidate(const std::string& name, int n) {
  if (n < 2) return name;
  const std::filesystem::path p(name);
  return p.stem().string() + "_" + std::to_string(n) + p.extension().string();
}

}  // namespace

std::string recordingFileName(const std::tm& t) {
  // Printed by hand, not through the locale: the name is the same everywhere.
  char buf[64];
  // tm_year counts from 1900 and tm_mon from 0, hence the additions.
  std::snprintf(buf, sizeof buf, "cuewright_%04d-%02d-%02d_%02d-%02d-%02d.mov", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return buf;
}

std::string recordingFileName(std::chrono::system_clock::time_point when) {
  const std::time_t tt = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&tt, &local);
  return recordingFileName(local);
}

ReservedRecordingFile reserveRecordingFile(const std::filesystem::path& folder, const std::string& name,
                                           const std::filesystem::path& alsoAvoid) {
  ReservedRecordingFile out;
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    out.error = "Could not create " + (folder / name).string() + ": " + std::strerror(errno);
    return out;
  }
  int err = EEXIST;
  for (int n = 1; n <= kMaxSuffix; ++n) {
    const std::string next = candidate(name, n);
    if (takenIn(alsoAvoid, next)) continue;
    // The create itself decides: of two starts in the same second only one gets the name.
    const int fd = ::openat(dir, next.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      out.path = folder / next;
      break;
    }
    // Only an existing name moves on to the next suffix; any other failure stops the search with
    // its own reason.
    err = errno;
    if (err != EEXIST) {
      out.error = "Could not create " + (folder / next).string() + ": " + std::strerror(err);
      break;
    }
  }
  // If every suffix up to kMaxSuffix was taken or skipped, the loop ends with neither a path nor
  // an error, so "file exists" is reported for the plain name.
  if (out.path.empty() && out.error.empty())
    out.error = "Could not create " + (folder / name).string() + ": " + std::strerror(EEXIST);
  ::close(dir);
  return out;
}

}  // namespace cw
